# The screen's facts (alarm/screen.json) for the rest of the build: the wake times and the texts
# the programs print become two generated headers, and the wake times variables that the
# packaging's texts are configured with. A change of the file configures the build again.
set(ALARMS_SCREEN_JSON ${PROJECT_SOURCE_DIR}/alarm/screen.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ALARMS_SCREEN_JSON})
file(READ ${ALARMS_SCREEN_JSON} screen_json)

# screen_get(OUT KEY...): the value at that path, or a configure error that names it.
function(screen_get out)
  string(JSON value ERROR_VARIABLE error GET "${screen_json}" ${ARGN})
  if(error)
    message(FATAL_ERROR "${ALARMS_SCREEN_JSON}: no ${ARGN}: ${error}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# screen_literal(OUT TEXT): TEXT as a C++ string literal. Control characters go as three-digit
# octal escapes, which no following character can lengthen; line feed, return and tab by name.
function(screen_literal out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  foreach(code RANGE 1 31)
    string(ASCII ${code} char)
    math(EXPR high "${code} / 64")
    math(EXPR middle "${code} / 8 % 8")
    math(EXPR low "${code} % 8")
    string(REPLACE "${char}" "\\${high}${middle}${low}" text "${text}")
  endforeach()
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# screen_text(OUT KEY...): the string at that path as a C++ literal.
function(screen_text out)
  screen_get(value ${ARGN})
  screen_literal(literal "${value}")
  set(${out} "${literal}" PARENT_SCOPE)
endfunction()

screen_get(wake_json wake_times)
string(JSON wake_count LENGTH "${wake_json}")
if(wake_count EQUAL 0)
  message(FATAL_ERROR "${ALARMS_SCREEN_JSON}: wake_times is empty")
endif()
set(ALARMS_WAKE_TIMES "")
math(EXPR last "${wake_count} - 1")
foreach(i RANGE ${last})
  string(JSON wake GET "${wake_json}" ${i})
  if(NOT wake MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "${ALARMS_SCREEN_JSON}: wake time ${wake} is not a whole number of "
                        "seconds above 0")
  endif()
  list(APPEND ALARMS_WAKE_TIMES ${wake})
  set(ALARMS_WAKE_${i} ${wake})  # by the alarm's index, as its status line shows it
endforeach()
set(wake_sorted ${ALARMS_WAKE_TIMES})
list(SORT wake_sorted COMPARE NATURAL)
list(GET wake_sorted -1 ALARMS_WAKE_MAX)

# The wake times as the texts state them: "5, 10, 15, 8 and 7", in German with "und".
list(SUBLIST ALARMS_WAKE_TIMES 0 ${last} wake_head)
list(GET ALARMS_WAKE_TIMES ${last} wake_last)
list(JOIN wake_head ", " wake_head)
if(wake_head STREQUAL "")
  set(ALARMS_WAKE_LIST_EN ${wake_last})
  set(ALARMS_WAKE_LIST_DE ${wake_last})
else()
  set(ALARMS_WAKE_LIST_EN "${wake_head} and ${wake_last}")
  set(ALARMS_WAKE_LIST_DE "${wake_head} und ${wake_last}")
endif()

screen_get(title_json title)
string(JSON title_count LENGTH "${title_json}")
math(EXPR title_last "${title_count} - 1")
set(title_lines "")
foreach(i RANGE ${title_last})
  screen_text(line title ${i})
  string(APPEND title_lines "    ${line},\n")
endforeach()
screen_text(closing closing)
# The closing prompt's words, as the manual pages quote them (a backslash as roff writes it).
screen_get(ALARMS_CLOSING_TEXT closing)
string(STRIP "${ALARMS_CLOSING_TEXT}" ALARMS_CLOSING_TEXT)
string(REPLACE "\\" "\\e" ALARMS_CLOSING_TEXT "${ALARMS_CLOSING_TEXT}")
screen_get(status_head status head)
screen_get(status_wake status wake)
# A time value is printed as a long long, whatever its width.
string(REGEX REPLACE "%([0-9]*)d" "%\\1lld" status_head "${status_head}")
string(REGEX REPLACE "%([0-9]*)d" "%\\1lld" status_wake "${status_wake}")
screen_literal(status_head "${status_head}")
screen_literal(status_wake "${status_wake}")
screen_text(status_end status end)
screen_text(bell bell)
screen_text(clear clear)
list(JOIN ALARMS_WAKE_TIMES ", " wake_initialiser)

set(ALARMS_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(generated_note "// Written by the build from alarm/screen.json: change that file, not this one.")
file(CONFIGURE OUTPUT ${ALARMS_GENERATED_DIR}/alarm/screen.h CONTENT "#pragma once
${generated_note}

// The wake times, in seconds after the common start, in the alarms' order.
inline constexpr long long katWakeTimes[] = {${wake_initialiser}};

// The title screen's and the closing prompt's texts, each a print of its own.
inline constexpr const char* kapszTitle[] = {
${title_lines}};
inline constexpr char kszClosing[] = ${closing};

// A redraw's prints: the head with the alarm's index and the elapsed second, each wake time,
// the end.
inline constexpr char kszStatusHead[] = ${status_head};
inline constexpr char kszStatusWake[] = ${status_wake};
inline constexpr char kszStatusEnd[] = ${status_end};

inline constexpr char kszBell[] = ${bell};
")
file(CONFIGURE OUTPUT ${ALARMS_GENERATED_DIR}/platform/clear_screen.h CONTENT "#pragma once
${generated_note}

// Cursor home, then erase the whole screen: the only escape sequences a console writes.
inline constexpr char kClearScreen[] = ${clear};
")

# For the headers above; the platform's sees only the clear sequence.
add_library(screen_facts INTERFACE)
target_include_directories(screen_facts INTERFACE ${ALARMS_GENERATED_DIR})
