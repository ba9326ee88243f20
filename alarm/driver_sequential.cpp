#include "alarm/countdown.h"
#include "alarm/driver.h"
#include "alarm/table.h"

// On the main thread, one after another: alarm n only starts to follow the clock once alarm n-1
// has rung, which is why alarms 3 and 4 ring late.
void RunAlarms() {
  for (int idx = 0; idx < kAlarmCount; ++idx) AlarmCountdown(idx);
}
