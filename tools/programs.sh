#!/bin/sh
# Prints the names of the four programs (alarms_NAME), on one line, as cmake/programs.cmake
# lists them.
sed -n 's/^set(ALARMS_PROGRAMS \(.*\))$/\1/p' "$(dirname "$0")/../cmake/programs.cmake"
