# The programs, alarms_NAME for each NAME, one line each in the order they are shown side by
# side, with the build choices that set each apart: its driver (sequential or threaded), whether
# its redraws take the display lock (0 or 1), and the width of its time value (32 or 64). A new
# program is one line here and its entry file programs/alarms_NAME.cpp. The build, the tests,
# the packages, the page (programs.json) and the scripts all read this file, and choose by a
# program's choices, never by its name.
set(ALARMS_CHOICES_sequential DRIVER sequential DISPLAY_LOCK 0 TIME_BITS 32)
set(ALARMS_CHOICES_threaded DRIVER threaded DISPLAY_LOCK 0 TIME_BITS 32)
set(ALARMS_CHOICES_locked DRIVER threaded DISPLAY_LOCK 1 TIME_BITS 32)
set(ALARMS_CHOICES_locked_wide DRIVER threaded DISPLAY_LOCK 1 TIME_BITS 64)

include(${CMAKE_CURRENT_LIST_DIR}/program_list.cmake)
alarms_read_programs(${CMAKE_CURRENT_LIST_FILE} ${CMAKE_BINARY_DIR}/programs.json)
