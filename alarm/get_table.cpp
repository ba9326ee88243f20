#include "alarm/table.h"

AlarmTable& GetAlarmTable() { return FillAlarmTable(); }
