#!/bin/sh
# Prints the names of the programs (alarms_NAME), on one line, in the order cmake/programs.cmake
# lists them, one line each.
sed -n 's/^set(ALARMS_CHOICES_\([a-z0-9_]*\) .*/\1/p' "$(dirname "$0")/../cmake/programs.cmake" |
  paste -sd ' ' -
