#!/bin/sh
# Prints the names of the programs (NAME of alarms_NAME), on one line, in the order
# cmake/programs.cmake lists them, one line each; with choices given, only the programs that
# have them, so that a script picks a program by what it does, never by its name:
#   tools/programs.sh                              sequential threaded locked locked_wide
#   tools/programs.sh DRIVER=threaded DISPLAY_LOCK=1 TIME_BITS=64
awk -v wanted="$*" '
  /^set\(ALARMS_CHOICES_[a-z0-9_]+ / {
    sub(/\)[[:space:]]*$/, "")
    name = substr($1, length("set(ALARMS_CHOICES_") + 1)
    delete has
    for (i = 2; i < NF; i += 2) has[$i] = $(i + 1)
    n = split(wanted, asked, " ")
    for (i = 1; i <= n; i++) {
      split(asked[i], pair, "=")
      if (has[pair[1]] != pair[2]) next
    }
    names = names (names == "" ? "" : " ") name
  }
  END {
    if (names == "") { print "programs.sh: no program has " wanted > "/dev/stderr"; exit 1 }
    print names
  }' "$(dirname "$0")/../cmake/programs.cmake"
