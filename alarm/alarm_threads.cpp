#include "alarm/alarm_threads.h"

#include "alarm/countdown.h"
#include "alarm/table.h"
#include "platform/thread.h"

void RunAlarmThreads() {
  ThreadHandle hThread[kAlarmCount] = {};
  for (int idx = 0; idx < kAlarmCount; ++idx) hThread[idx] = StartThread(AlarmCountdown, idx);
  // A thread that could not start has handle 0 and is skipped; every other one is waited for,
  // so nothing still runs when the caller deletes the display lock.
  WaitForThreads(kAlarmCount, hThread);
}
