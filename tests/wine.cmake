# The Windows programs, run under Wine on a pseudo-terminal by the same end-to-end checks.
find_program(WINE_PROGRAM wine REQUIRED)
find_program(WINEBOOT_PROGRAM wineboot REQUIRED)
set(ALARMS_TEST_PYTHON /usr/bin/python3 CACHE FILEPATH "Python with pexpect and pyte")
set(e2e_script ${CMAKE_CURRENT_SOURCE_DIR}/e2e/e2e.py)

# A prefix of the build's own, so a user's ~/.wine is never touched, made once before the timed
# runs because a new prefix takes seconds to start.
set(wine_prefix ${CMAKE_BINARY_DIR}/wineprefix)
set(wine_env "WINEPREFIX=${wine_prefix};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
add_test(NAME wine.prefix COMMAND sh -c "\"$0\" --init && wineserver -w" ${WINEBOOT_PROGRAM})
set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine_prefix ENVIRONMENT "${wine_env}"
                                            TIMEOUT 300 LABELS wine)
# One server and Wine's own services for all the tests, started with their output away from
# ctest: the first Wine program of a test would start them with that test's output, and ctest
# waits for it to close, which they hold open as long as any other test keeps Wine busy. One
# left from the build's listing of the unit tests, or from a run cut short, is ended first.
add_test(NAME wine.server
         COMMAND sh -c "{ wineserver -k; wineserver -p && \"$0\"; } > \"$1\" 2>&1 < /dev/null"
                 ${WINEBOOT_PROGRAM} ${CMAKE_BINARY_DIR}/wineserver.log)
set_tests_properties(wine.server PROPERTIES FIXTURES_SETUP wine FIXTURES_REQUIRED wine_prefix
                                            ENVIRONMENT "${wine_env}" TIMEOUT 120 LABELS wine)
add_test(NAME wine.server_stop COMMAND wineserver -k)
set_tests_properties(wine.server_stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${wine_env}"
                                                 TIMEOUT 30 LABELS wine)

# add_wine_tests(PROGRAM SCRIPT SCENARIO...): scenarios of an end-to-end script on the Windows
# program, under Wine on a pseudo-terminal.
function(add_wine_tests program script)
  set(processors 1)
  if(NOT program STREQUAL "sequential")
    set(processors 5)  # five alarm threads poll the clock without pause
  endif()
  foreach(scenario IN LISTS ARGN)
    set(name wine.${program}.${scenario})
    add_test(NAME ${name} COMMAND ${ALARMS_TEST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/${script}
                                  --wine $<TARGET_FILE:alarms_${program}> ${scenario})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_env}"
                         LABELS "wine;e2e" PROCESSORS ${processors} TIMEOUT 180
                         FAIL_REGULAR_EXPRESSION "^FAIL")
  endforeach()
endfunction()

foreach(program IN LISTS ALARMS_PROGRAMS)
  add_wine_tests(${program} e2e.py full_run)
endforeach()
# Wine's console may not show every redraw of the unlocked program; its own writes, through a
# pipe, show them all.
add_wine_tests(threaded e2e.py piped_run)
# Every write fails: the run goes on, then one German line on the error output and exit code 1.
add_wine_tests(locked e2e.py output_failure)
# The keys are read by the platform layer, the same for all four programs: the single-threaded
# one runs them, as on Linux. A key of two UTF-8 bytes is one key, as on a Linux terminal.
add_wine_tests(sequential e2e.py keys_queued arrow_key)
add_wine_tests(sequential keys_e2e.py umlaut_key)
# The lab's batch file (packaging/package.cmake) starts the four programs, which then run their
# alarms. Alone and after the shared server has gone, since at its end it waits for Wine's
# server to go.
set(lab_programs)
foreach(program IN LISTS ALARMS_PROGRAMS)
  list(APPEND lab_programs $<TARGET_FILE:alarms_${program}>)
endforeach()
add_test(NAME wine.batch_lab
         COMMAND ${ALARMS_TEST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/batch_lab.py
                 ${CMAKE_BINARY_DIR}/alle-vier.bat ${lab_programs})
set_tests_properties(wine.batch_lab PROPERTIES FIXTURES_REQUIRED wine_prefix DEPENDS wine.server_stop
                     ENVIRONMENT "${wine_env}" LABELS wine RUN_SERIAL ON TIMEOUT 150
                     FAIL_REGULAR_EXPRESSION "^FAIL")
