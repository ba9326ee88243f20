# the threaded programs' tests under ThreadSanitizer
packages=(cmake ninja-build g++ googletest python3-pexpect python3-pyte)
stage() { run_preset tsan; }
