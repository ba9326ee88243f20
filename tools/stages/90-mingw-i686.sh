# the 32-bit Windows programs, cross-built with mingw-w64: unit and end-to-end tests under Wine
packages=(cmake ninja-build g++-mingw-w64-i686-posix googletest wine wine32:i386 python3-pexpect
          python3-pyte)
stage() {
  # Wine's server outlives the last program by a few seconds: waited for, so nothing stays.
  trap 'WINEPREFIX=$PWD/build/mingw-i686/wineprefix wineserver -w 2> /dev/null || true' EXIT
  run_preset mingw-i686
}
