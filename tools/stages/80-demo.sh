# the side-by-side demo on a 140x40 terminal: four panes, one key starts, one ends, nothing left
packages=(cmake ninja-build g++ tmux python3-pexpect python3-pyte)
stage() {
  cmake --preset release > /dev/null
  cmake --build --preset release
  /usr/bin/python3 tests/e2e/demo.py tools/demo.sh
}
