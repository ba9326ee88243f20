#include "alarm/alarm_threads.h"
#include "alarm/frame.h"
#include "alarm/table.h"
#include "platform/thread.h"

// Five alarms at once, each redraw made whole under the display lock, which lives exactly as
// long as the alarm threads.
void RunAlarms() {
  static AlarmTable* pTable = nullptr;
  if (pTable == nullptr) pTable = &GetAlarmTable();
  InitLock(pTable->csDisplay);
  RunAlarmThreads();
  DeleteLock(pTable->csDisplay);
}
