# The Windows programs under Wine: the unit tests as the build's emulator, the end-to-end
# scenarios on a pseudo-terminal by the same scripts as on Linux (add_e2e_tests), and the lab's
# batch file.
find_program(WINE_PROGRAM wine REQUIRED)
find_program(WINEBOOT_PROGRAM wineboot REQUIRED)

# Wine's environment, as the shared test package defines it for every test and stage script:
# a prefix of the build's own, so a user's ~/.wine is never touched.
set(wine_prefix ${CMAKE_BINARY_DIR}/wineprefix)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${ALARMS_TESTING_ENVIRONMENT}
          ${ALARMS_TEST_PYTHON} -m alarms_testing.wine ${wine_prefix}
  OUTPUT_VARIABLE wine_lines OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" ALARMS_WINE_ENVIRONMENT "${wine_lines}")
# The first run, listing the unit tests, creates the prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR env ${ALARMS_WINE_ENVIRONMENT} ${WINE_PROGRAM})
# They use the server started below for all the tests, as the end-to-end ones do.
set(unit_wine_fixture FIXTURES_REQUIRED wine)

# The prefix made once before the timed runs, because a new prefix takes seconds to start.
add_test(NAME wine.prefix COMMAND sh -c "\"$0\" --init && wineserver -w" ${WINEBOOT_PROGRAM})
set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine_prefix
                     ENVIRONMENT "${ALARMS_WINE_ENVIRONMENT}" TIMEOUT 300 LABELS wine)
# One server and Wine's own services for all the tests, started with their output away from
# ctest: the first Wine program of a test would start them with that test's output, and ctest
# waits for it to close, which they hold open as long as any other test keeps Wine busy. One
# left from the build's listing of the unit tests, or from a run cut short, is ended first.
add_test(NAME wine.server
         COMMAND sh -c "{ wineserver -k; wineserver -p && \"$0\"; } > \"$1\" 2>&1 < /dev/null"
                 ${WINEBOOT_PROGRAM} ${CMAKE_BINARY_DIR}/wineserver.log)
set_tests_properties(wine.server PROPERTIES FIXTURES_SETUP wine FIXTURES_REQUIRED wine_prefix
                     ENVIRONMENT "${ALARMS_WINE_ENVIRONMENT}" TIMEOUT 120 LABELS wine)
add_test(NAME wine.server_stop COMMAND wineserver -k)
set_tests_properties(wine.server_stop PROPERTIES FIXTURES_CLEANUP wine
                     ENVIRONMENT "${ALARMS_WINE_ENVIRONMENT}" TIMEOUT 30 LABELS wine)

# The lab's batch file (packaging/package.cmake) starts every program, each of which then runs
# its alarms. Alone and after the shared server has gone, since at its end it waits for Wine's
# server to go.
set(lab_programs)
foreach(program IN LISTS ALARMS_PROGRAMS)
  list(APPEND lab_programs $<TARGET_FILE:alarms_${program}>)
endforeach()
add_test(NAME wine.batch_lab
         COMMAND ${ALARMS_TEST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/batch_lab.py
                 ${CMAKE_BINARY_DIR}/alle-vier.bat ${lab_programs})
set_tests_properties(wine.batch_lab PROPERTIES FIXTURES_REQUIRED wine_prefix
                     DEPENDS wine.server_stop RUN_SERIAL ON TIMEOUT 150
                     ENVIRONMENT "${ALARMS_TESTING_ENVIRONMENT};${ALARMS_WINE_ENVIRONMENT}"
                     LABELS wine FAIL_REGULAR_EXPRESSION "^FAIL")
