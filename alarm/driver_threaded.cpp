#include "alarm/alarm_threads.h"
#include "alarm/frame.h"

// Five alarms at once and nothing to coordinate their redraws: the screen garbles.
void RunAlarms() { RunAlarmThreads(); }
