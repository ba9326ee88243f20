# the 32-bit Windows programs, cross-built with mingw-w64: unit and end-to-end tests under Wine
packages=(cmake ninja-build g++-mingw-w64-i686-posix googletest wine wine32:i386 python3-pexpect
          python3-pyte)
stage() { run_preset mingw-i686; }
