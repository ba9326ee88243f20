# The four programs, alarms_NAME for each NAME here, in the order they are shown side by side.
# The build, the tests, the packages and the scripts all read this one line.
set(ALARMS_PROGRAMS sequential threaded locked locked_wide)
