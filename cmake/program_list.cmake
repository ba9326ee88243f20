# alarms_read_programs(FILE JSON): reads the programs' lines of FILE (cmake/programs.cmake),
# set(ALARMS_CHOICES_NAME DRIVER ... DISPLAY_LOCK ... TIME_BITS ...), in their order, which no
# variable keeps, after FILE has set them. Sets ALARMS_PROGRAMS to the names and, for each
# NAME, ALARMS_DRIVER_NAME, ALARMS_DISPLAY_LOCK_NAME (0 or 1) and ALARMS_TIME_BITS_NAME; writes
# the same list to JSON, for the page and for anyone who wants it without reading CMake:
#   [{"name": "alarms_NAME", "driver": "threaded", "display_lock": true, "time_bits": 32}, ...]
# A line it cannot take stops the configure, naming the line.
function(alarms_read_programs file json)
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
  file(CONFIGURE OUTPUT ${json} CONTENT "[\n${entries}\n]\n" @ONLY)
endfunction()
