#include "alarm/countdown.h"
#include "alarm/driver.h"
#include "alarm/table.h"
#include "platform/thread.h"

// Five alarms at once. In the locked programs the display lock lives exactly as long as the
// alarm threads and makes each redraw whole; without it nothing coordinates the redraws and the
// screen garbles.
void RunAlarms() {
  // Only the locked programs keep a reference to the table: to reach the display lock. Like the
  // countdown's own, it is static and fetched on first use.
  // This fetch stamps tStart and the first alarm thread's stamps it again: by design, the alarms
  // count from the second stamp.
  static AlarmTable* pTable = nullptr;
  if constexpr (kDisplayLock) {
    if (pTable == nullptr) pTable = &GetAlarmTable();
    InitDisplayLock(*pTable);
  }

  ThreadHandle hThread[kAlarmCount] = {};
  for (int idx = 0; idx < kAlarmCount; ++idx) hThread[idx] = StartThread(AlarmCountdown, idx);
  // A thread that could not start is skipped; every other one is waited for, so nothing still
  // runs when the display lock is deleted.
  WaitForThreads(kAlarmCount, hThread);

  if constexpr (kDisplayLock) DeleteDisplayLock(*pTable);
}
