#include "platform/clock.h"

#include <sched.h>
#include <time.h>

std::int64_t ReadCalendarTime() {
  // time() reads a coarse clock that turns up to a scheduler tick after the true second.
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec);
}

void YieldProcessorTurn() { sched_yield(); }
