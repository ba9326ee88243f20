# The side-by-side demo on a pseudo-terminal, from the release build.
cmake --preset release > /dev/null
cmake --build --preset release
PYTHONPATH=tests/support /usr/bin/python3 tests/e2e/demo.py tools/demo.sh
# The demo's recording as tools/docs.sh makes it for docs/demo.svg, into a scratch folder, and
# held to what the programs print.
recording=$(mktemp -d)
trap 'rm -rf "$recording"' EXIT
PYTHONPATH=tests/support /usr/bin/python3 tools/record_demo.py build/release/programs \
  "$recording/demo.svg"
PYTHONPATH=tests/support /usr/bin/python3 tests/tree/recorded_runs.py --check demo_svg \
  "$recording/demo.svg"
