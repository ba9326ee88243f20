# Calendar time in 64 bits on every POSIX build. On 32-bit glibc (2.34 and later) time_t is
# 32 bits unless asked otherwise, and clock_gettime then fails from 2038-01-19 03:14:08 UTC on;
# with these definitions it calls the 64-bit clock. 64-bit systems ignore them. (The Windows
# clock reads the system time as a 64-bit count and the browser's as a double of milliseconds;
# neither uses a time_t.)
if(WIN32 OR EMSCRIPTEN)
  return()
endif()
add_compile_definitions(_TIME_BITS=64 _FILE_OFFSET_BITS=64)

include(CheckTypeSize)
set(CMAKE_REQUIRED_DEFINITIONS -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64)
set(CMAKE_EXTRA_INCLUDE_FILES time.h)
check_type_size(time_t ALARMS_SIZEOF_TIME_T LANGUAGE CXX)
unset(CMAKE_EXTRA_INCLUDE_FILES)
unset(CMAKE_REQUIRED_DEFINITIONS)
if(NOT ALARMS_SIZEOF_TIME_T GREATER_EQUAL 8)
  message(FATAL_ERROR "time_t is ${ALARMS_SIZEOF_TIME_T} bytes even with _TIME_BITS=64: the "
                      "clock would fail after 2038 (32-bit glibc needs version 2.34 or later)")
endif()
