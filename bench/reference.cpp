// Not one of the alarm programs: the limit the benchmark measures them against. It reads the
// calendar clock without pause, as an alarm does, and writes one short line per new second,
// nothing else, so its lateness is what the clock, the scheduler and the terminal cost alone.

#include <cstdint>

#include "platform/clock.h"
#include "platform/console.h"

int main() {
  // As many new seconds as the alarms' fifteen.
  constexpr int kTurns = 15;
  std::int64_t tLast = ReadCalendarTime();
  for (int nTurns = 0; nTurns < kTurns;) {
    const std::int64_t tNow = ReadCalendarTime();
    if (tNow == tLast) continue;
    Print("%lld\n", static_cast<long long>(tNow));
    tLast = tNow;
    ++nTurns;
  }
  return 0;
}
