# Wine's server outlives the last program by a few seconds: waited for, so nothing stays.
trap 'WINEPREFIX=$PWD/build/mingw-i686/wineprefix wineserver -w 2> /dev/null || true' EXIT
run_preset mingw-i686
