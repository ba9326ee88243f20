#include "alarm/table.h"

#include "platform/clock.h"

namespace {

using UTimeValue = std::make_unsigned_t<TimeValue>;

// All zero until the first GetAlarmTable.
AlarmTable tblAlarms;

}  // namespace

AlarmTable& StampAlarmTable() {
  // Not sorted on purpose: alarms 3 and 4 fall due before alarms 1 and 2.
  constexpr TimeValue atWake[kAlarmCount] = {5, 10, 15, 8, 7};
  for (int i = 0; i < kAlarmCount; ++i) tblAlarms.tAlarm[i] = atWake[i];
  tblAlarms.tStart = ReadTime();
  return tblAlarms;
}

TimeValue ReadTime() {
  // Unsigned to signed conversion is modular since C++20.
  return static_cast<TimeValue>(static_cast<UTimeValue>(ReadCalendarTime()));
}

TimeValue TimeDiff(TimeValue tLater, TimeValue tEarlier) {
  return static_cast<TimeValue>(
      static_cast<UTimeValue>(static_cast<UTimeValue>(tLater) - static_cast<UTimeValue>(tEarlier)));
}
