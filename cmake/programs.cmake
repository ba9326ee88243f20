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

# Reads the lines above, in their order, which no variable keeps. Sets ALARMS_PROGRAMS to the
# names and, for each NAME, ALARMS_DRIVER_NAME, ALARMS_DISPLAY_LOCK_NAME (0 or 1) and
# ALARMS_TIME_BITS_NAME; writes the same list as programs.json into the build folder, for the
# page and for anyone who wants it without reading CMake.
function(alarms_read_programs file)
  file(STRINGS ${file} lines REGEX "^set\\(ALARMS_CHOICES_")
  set(programs)
  set(entries)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^set\\(ALARMS_CHOICES_([a-z0-9_]+) ")
      message(FATAL_ERROR "${file}: a program's name is lower-case letters, digits and _: ${line}")
    endif()
    set(program ${CMAKE_MATCH_1})
    cmake_parse_arguments(choice "" "DRIVER;DISPLAY_LOCK;TIME_BITS" "" ${ALARMS_CHOICES_${program}})
    if(NOT choice_DRIVER MATCHES "^(sequential|threaded)$" OR
       NOT choice_DISPLAY_LOCK MATCHES "^[01]$" OR NOT choice_TIME_BITS MATCHES "^(32|64)$" OR
       choice_UNPARSED_ARGUMENTS)
      message(FATAL_ERROR "${file}: alarms_${program} needs DRIVER sequential or threaded, "
                          "DISPLAY_LOCK 0 or 1 and TIME_BITS 32 or 64: ${line}")
    endif()
    # One thread draws alone; build_choices.h would refuse it too, but only when compiling.
    if(choice_DRIVER STREQUAL "sequential" AND choice_DISPLAY_LOCK)
      message(FATAL_ERROR "${file}: alarms_${program} runs on the main thread alone, which "
                          "needs no display lock: DISPLAY_LOCK 0")
    endif()
    if(program IN_LIST programs)
      message(FATAL_ERROR "${file}: alarms_${program} is listed twice")
    endif()
    list(APPEND programs ${program})
    set(ALARMS_DRIVER_${program} ${choice_DRIVER} PARENT_SCOPE)
    set(ALARMS_DISPLAY_LOCK_${program} ${choice_DISPLAY_LOCK} PARENT_SCOPE)
    set(ALARMS_TIME_BITS_${program} ${choice_TIME_BITS} PARENT_SCOPE)
    set(lock false)
    if(choice_DISPLAY_LOCK)
      set(lock true)
    endif()
    string(CONCAT entry "  {\"name\": \"alarms_${program}\", \"driver\": \"${choice_DRIVER}\", "
                        "\"display_lock\": ${lock}, \"time_bits\": ${choice_TIME_BITS}}")
    list(APPEND entries "${entry}")
  endforeach()
  if(NOT programs)
    message(FATAL_ERROR "${file} lists no program")
  endif()
  set(ALARMS_PROGRAMS ${programs} PARENT_SCOPE)
  list(JOIN entries ",\n" entries)
  # Rewritten only when it changes, so that the site is not rebuilt by every configure.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/programs.json CONTENT "[\n${entries}\n]\n" @ONLY)
endfunction()
alarms_read_programs(${CMAKE_CURRENT_LIST_FILE})
