# clang with libc++, warnings as errors: unit and end-to-end tests
packages=(cmake ninja-build clang libc++-dev libc++abi-dev googletest python3-pexpect python3-pyte)
stage() { run_preset clang-libcxx; }
