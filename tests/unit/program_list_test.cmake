# The reader of the program list (cmake/program_list.cmake) on small lists: the programs.json
# and the variables it makes of a good one, and the lines that stop a configure, with what it
# says of them (the table TABLE, which the shared test package's reader is held to as well).
# Each list is a file of its own that reads itself, as cmake/programs.cmake does.
#   cmake -DHELPER=cmake/program_list.cmake -DTABLE=tests/unit/program_lines.txt -DWORK=DIR \
#         -P tests/unit/program_list_test.cmake
cmake_minimum_required(VERSION 3.25)

set(good_lines [[
set(ALARMS_CHOICES_first DRIVER sequential DISPLAY_LOCK 0 TIME_BITS 64)
# set(ALARMS_CHOICES_unlisted DRIVER threaded DISPLAY_LOCK 0 TIME_BITS 32)
set(ALARMS_CHOICES_second_2 DRIVER threaded DISPLAY_LOCK 1 TIME_BITS 32)
]])
set(good_json [[
[
  {"name": "alarms_first", "driver": "sequential", "display_lock": false, "time_bits": 64},
  {"name": "alarms_second_2", "driver": "threaded", "display_lock": true, "time_bits": 32}
]
]])
set(good_said "first;second_2|sequential 0 64|threaded 1 32")

# NAME | LINE | SAID: the line that stops the reader, and a piece of what it must say.
file(STRINGS ${TABLE} bad_cases REGEX "^[a-z_]+ \\| ")

# Runs LINES as a program list of its own in WORK/NAME; sets rc, out (stdout and stderr) and json.
function(read_list name lines)
  set(dir ${WORK}/${name})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/programs.cmake "cmake_minimum_required(VERSION 3.25)
${lines}
include(${HELPER})
alarms_read_programs(\${CMAKE_CURRENT_LIST_FILE} \${CMAKE_CURRENT_LIST_DIR}/programs.json)
set(said \"\${ALARMS_PROGRAMS}\")
foreach(program IN LISTS ALARMS_PROGRAMS)
  string(APPEND said \"|\${ALARMS_DRIVER_\${program}} \${ALARMS_DISPLAY_LOCK_\${program}} \"
                     \"\${ALARMS_TIME_BITS_\${program}}\")
endforeach()
message(\"said: \${said}\")
")
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${dir}/programs.cmake RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(json)
  if(EXISTS ${dir}/programs.json)
    file(READ ${dir}/programs.json json)
  endif()
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(json "${json}" PARENT_SCOPE)
endfunction()

set(failures 0)
macro(fail what)
  message("FAIL ${what}")
  math(EXPR failures "${failures} + 1")
endmacro()

read_list(good "${good_lines}")
if(NOT rc EQUAL 0)
  fail("good list: exit ${rc}\n${out}")
elseif(NOT json STREQUAL good_json)
  fail("good list: programs.json is\n${json}\nexpected\n${good_json}")
elseif(NOT out MATCHES "said: ([^\n]*)" OR NOT CMAKE_MATCH_1 STREQUAL good_said)
  fail("good list: the variables say '${CMAKE_MATCH_1}', expected '${good_said}'")
endif()

foreach(case IN LISTS bad_cases)
  string(REPLACE " | " ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 line)
  list(GET case 2 expected)
  # After a good line, so that the bad one is not merely the first; alone where none is good.
  set(lines "set(ALARMS_CHOICES_locked DRIVER threaded DISPLAY_LOCK 1 TIME_BITS 32)\n${line}\n")
  if(name STREQUAL "none")
    set(lines "${line}\n")
  endif()
  read_list(${name} "${lines}")
  # CMake wraps an error's text across lines.
  string(REGEX REPLACE "[ \n]+" " " said "${out}")
  string(FIND "${said}" "${expected}" at)
  if(rc EQUAL 0 OR at LESS 0)
    fail("${name}: exit ${rc}, expected an error saying '${expected}':\n${out}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures} of the program list's cases failed")
endif()
list(LENGTH bad_cases bad)
message("ok the program list: one good list and ${bad} bad lines")
