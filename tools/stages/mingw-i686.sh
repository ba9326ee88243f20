# The tests' Wine server stays until their last test stops it; stopped here too, should ctest
# end before that, so nothing stays.
trap 'WINEPREFIX=$PWD/build/mingw-i686/wineprefix wineserver -k 2> /dev/null || true' EXIT
run_preset mingw-i686
