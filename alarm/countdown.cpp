#include "alarm/countdown.h"

#include "alarm/table.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace {

void EnterDisplay([[maybe_unused]] AlarmTable& rTable) {
#if ALARM_DISPLAY_LOCK
  EnterLock(rTable.csDisplay);
#endif
}

void LeaveDisplay([[maybe_unused]] AlarmTable& rTable) {
#if ALARM_DISPLAY_LOCK
  LeaveLock(rTable.csDisplay);
#endif
}

// Several prints on purpose: without the display lock, other threads' redraws can land
// between them.
void Redraw(AlarmTable& rTable, int idx, TimeValue tj) {
  EnterDisplay(rTable);
  ClearScreen();
  Print("\n\r       [Idx:%d]   Zeit:%3lld  [Weckzeiten:", idx, static_cast<long long>(tj));
  for (int i = 0; i < kAlarmCount; ++i) Print("%4lld", static_cast<long long>(rTable.tAlarm[i]));
  Print("]\r");
  LeaveDisplay(rTable);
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
  Print("\a");

  if constexpr (kThreaded) EndThread();
}
