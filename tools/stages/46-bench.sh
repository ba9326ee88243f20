# the benchmark's analysis and timeline figure on a synthetic run (no programs run)
packages=(python3-matplotlib python3-pexpect python3-pyte)
stage() { /usr/bin/python3 bench/plot_test.py; }
