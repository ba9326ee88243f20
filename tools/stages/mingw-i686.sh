# The tests' Wine server stays until their last test stops it; stopped here too, should ctest
# end before that, so nothing stays. Wine's environment is the shared test package's.
trap 'PYTHONPATH=$PWD/tests/support /usr/bin/python3 -m alarms_testing.wine \
  "$PWD/build/mingw-i686/wineprefix" wineserver -k 2> /dev/null || true' EXIT
run_preset mingw-i686
