# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer
packages=(cmake ninja-build g++ googletest python3-pexpect python3-pyte)
stage() { run_preset asan; }
