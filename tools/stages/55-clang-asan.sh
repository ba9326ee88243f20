# clang with libc++: the same tests under AddressSanitizer and UndefinedBehaviorSanitizer
packages=(cmake ninja-build clang libclang-rt-14-dev libc++-dev libc++abi-dev googletest
          python3-pexpect python3-pyte)
stage() { run_preset clang-asan; }
