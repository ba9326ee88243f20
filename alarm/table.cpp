#include "alarm/table.h"

#include "alarm/screen.h"
#include "platform/clock.h"

namespace {

using UTimeValue = std::make_unsigned_t<TimeValue>;

// All zero until the first GetAlarmTable.
AlarmTable tblAlarms;

}  // namespace

AlarmTable& StampAlarmTable() {
  // In the order of alarm/screen.json, unsorted on purpose: a sequential run shows an alarm that
  // falls due before an earlier one ringing late.
  for (int i = 0; i < kAlarmCount; ++i)
    tblAlarms.tAlarm[i] = static_cast<TimeValue>(katWakeTimes[i]);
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
