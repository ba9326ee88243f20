# The side-by-side demo on a pseudo-terminal, from the release build.
cmake --preset release > /dev/null
cmake --build --preset release
PYTHONPATH=tests/support /usr/bin/python3 tests/e2e/demo.py tools/demo.sh
