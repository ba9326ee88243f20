#!/bin/sh
# Prints the names of the programs (NAME of alarms_NAME) on one line, in the order
# cmake/programs.cmake lists them; with choices given, only the programs that have them, so that
# a script picks a program by what it does, never by its name:
#   tools/programs.sh                              sequential threaded locked ...
#   tools/programs.sh DRIVER=threaded DISPLAY_LOCK=1 TIME_BITS=64
# The list's reader for scripts is the shared test package's, which reads it as CMake does.
top=$(dirname "$0")/..
PYTHONPATH="$top/tests/support${PYTHONPATH:+:$PYTHONPATH}" exec python3 -m alarms_testing.programs "$@"
