# GCC with libstdc++, warnings as errors: unit and end-to-end tests
packages=(cmake ninja-build g++ googletest python3-pexpect python3-pyte)
stage() { run_preset ci; }
