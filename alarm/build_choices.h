#pragma once

#include <cstdint>
#include <type_traits>

// What sets the programs apart. cmake/programs.cmake gives each program's choices, its
// CMake target sets these, and its entry file in programs/ checks them.
#if !defined(ALARM_TIME_BITS) || !defined(ALARM_DISPLAY_LOCK) || !defined(ALARM_THREADED)
#error "ALARM_TIME_BITS, ALARM_DISPLAY_LOCK and ALARM_THREADED are set by the build"
#endif

inline constexpr int kTimeBits = ALARM_TIME_BITS;
inline constexpr bool kDisplayLock = ALARM_DISPLAY_LOCK != 0;
inline constexpr bool kThreaded = ALARM_THREADED != 0;

static_assert(kTimeBits == 32 || kTimeBits == 64, "a time value is 32 or 64 bits wide");
static_assert(kThreaded || !kDisplayLock, "only threads need the display lock");

// Whole seconds, signed.
using TimeValue = std::conditional_t<kTimeBits == 64, std::int64_t, std::int32_t>;
