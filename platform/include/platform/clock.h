#pragma once

#include <cstdint>

// Calendar time in whole seconds since 1970-01-01 00:00:00 UTC, read precisely enough that
// the count turns at the true second boundary.
std::int64_t ReadCalendarTime();
