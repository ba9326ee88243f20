#include "platform/clock.h"

#include <emscripten/html5.h>
#include <sched.h>

#include <cmath>

std::int64_t ReadCalendarTime() {
  // The browser's calendar clock in milliseconds, so the second turns at the true boundary.
  return static_cast<std::int64_t>(std::floor(emscripten_date_now() / 1000.0));
}

void YieldProcessorTurn() { sched_yield(); }
