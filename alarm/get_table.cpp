#include "alarm/table.h"

// Apart from the rest of the logic, so that a test can link its own GetAlarmTable instead.
AlarmTable& GetAlarmTable() { return StampAlarmTable(); }
