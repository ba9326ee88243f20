#include "platform/clock.h"

#include <emscripten/html5.h>
#include <emscripten/threading.h>

#include <cmath>
#include <cstdint>

namespace {

// How long a poller steps aside. Short beside the page's frame, so a new second is still drawn
// at once, and long enough for the browser's own threads to get the processor.
constexpr double kTurnMilliseconds = 0.5;

}  // namespace

std::int64_t ReadCalendarTime() {
  // The browser's calendar clock in milliseconds, so the second turns at the true boundary.
  return static_cast<std::int64_t>(std::floor(emscripten_date_now() / 1000.0));
}

// A worker cannot hand its turn to another thread (sched_yield returns at once there), and
// sixteen threads that never pause would leave the page's main thread, which draws every
// terminal, waiting for a processor. So the turn is a very short wait that nothing ends early.
void YieldProcessorTurn() {
  static std::uint32_t uNever = 0;
  emscripten_futex_wait(&uNever, 0, kTurnMilliseconds);
}
