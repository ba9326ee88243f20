#include "alarm/countdown.h"

#include "alarm/screen.h"
#include "alarm/table.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace {

// Several prints on purpose: without the display lock, other threads' redraws can land
// between them.
void Redraw(AlarmTable& rTable, int idx, TimeValue tj) {
  EnterDisplayLock(rTable);
  ClearScreen();
  Print(kszStatusHead, static_cast<long long>(idx), static_cast<long long>(tj));
  for (int i = 0; i < kAlarmCount; ++i)
    Print(kszStatusWake, static_cast<long long>(rTable.tAlarm[i]));
  Print(kszStatusEnd);
  LeaveDisplayLock(rTable);
}

}  // namespace

void AlarmCountdown(std::intptr_t idxArg) {
  const int idx = static_cast<int>(idxArg);
  TimeValue tj = 0;
  TimeValue nShown = 0;
  // Filled once for all calls and threads; a thread arriving while another fetches waits for it.
  static AlarmTable& rTable = GetAlarmTable();

  // Polls without pause, so a new second is drawn as soon as it begins.
  for (;;) {
    tj = TimeDiff(ReadTime(), rTable.tStart);
    while (tj >= nShown) {
      Redraw(rTable, idx, tj);
      ++nShown;
    }
    if (tj >= rTable.tAlarm[idx]) break;
    YieldProcessorTurn();
  }
  Print(kszBell);

  // Nothing here needs destroying, as EndThread requires: the locals are plain numbers.
  if constexpr (kThreaded) EndThread();
}
