"""What the end-to-end tests, the page's tests, the benchmarks and the scripts beside them share:
the program list with its build choices (programs), the screen's texts and the status line's
format (screen), a program on a pseudo-terminal and its byte stream by arrival time (terminal,
stream), the checks of a run (checks), Wine's environment (wine) and the page's server (web).

Scripts find it through PYTHONPATH=tests/support, which ctest and the tools' scripts set; by
hand: PYTHONPATH=tests/support /usr/bin/python3 tests/e2e/timing.py PROGRAM full_run.
"""
