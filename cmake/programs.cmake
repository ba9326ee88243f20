# The four programs, alarms_NAME for each NAME, in the order they are shown side by side, and
# the build choices that set each apart: its driver, whether its redraws take the display lock,
# and the width of its time value. The build, the tests, the packages and the scripts all read
# this file (tools/programs.sh prints the list).
set(ALARMS_PROGRAMS sequential threaded locked locked_wide)
set(ALARMS_CHOICES_sequential DRIVER sequential DISPLAY_LOCK 0 TIME_BITS 32)
set(ALARMS_CHOICES_threaded DRIVER threaded DISPLAY_LOCK 0 TIME_BITS 32)
set(ALARMS_CHOICES_locked DRIVER threaded DISPLAY_LOCK 1 TIME_BITS 32)
set(ALARMS_CHOICES_locked_wide DRIVER threaded DISPLAY_LOCK 1 TIME_BITS 64)
