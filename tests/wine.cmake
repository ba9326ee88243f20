# The Windows programs, run under Wine on a pseudo-terminal by the same end-to-end checks.
find_program(WINE_PROGRAM wine REQUIRED)
find_program(WINEBOOT_PROGRAM wineboot REQUIRED)
set(ALARMS_TEST_PYTHON /usr/bin/python3 CACHE FILEPATH "Python with pexpect and pyte")
set(e2e_script ${CMAKE_CURRENT_SOURCE_DIR}/e2e/e2e.py)

# A prefix of the build's own, so a user's ~/.wine is never touched, made once before the timed
# runs because a new prefix takes seconds to start.
set(wine_prefix ${CMAKE_BINARY_DIR}/wineprefix)
set(wine_env "WINEPREFIX=${wine_prefix};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
add_test(NAME wine.prefix COMMAND ${WINEBOOT_PROGRAM} --init)
set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${wine_env}"
                                            TIMEOUT 300 LABELS wine)

foreach(program IN ITEMS sequential threaded locked locked_wide)
  set(processors 1)
  if(NOT program STREQUAL "sequential")
    set(processors 5)
  endif()
  foreach(scenario IN ITEMS full_run keys_queued arrow_key)
    set(name wine.${program}.${scenario})
    add_test(NAME ${name} COMMAND ${ALARMS_TEST_PYTHON} ${e2e_script} --wine
                                  $<TARGET_FILE:alarms_${program}> ${scenario})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_env}"
                         LABELS "wine;e2e" PROCESSORS ${processors} TIMEOUT 180
                         FAIL_REGULAR_EXPRESSION "^FAIL")
  endforeach()
  # A key of two UTF-8 bytes is one key, as on a Linux terminal.
  set(name wine.${program}.umlaut_key)
  add_test(NAME ${name} COMMAND ${ALARMS_TEST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/keys_e2e.py
                                --wine $<TARGET_FILE:alarms_${program}> umlaut_key)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_env}"
                       LABELS "wine;e2e" PROCESSORS ${processors} TIMEOUT 180
                       FAIL_REGULAR_EXPRESSION "^FAIL")
endforeach()
