#pragma once

#include "alarm/build_choices.h"
#include "platform/thread.h"

inline constexpr int kAlarmCount = 5;

struct AlarmTable {
  TimeValue tStart;               // calendar time every alarm counts from
  TimeValue tAlarm[kAlarmCount];  // wake times, in seconds after tStart
#if ALARM_DISPLAY_LOCK
  CriticalSection csDisplay;  // held for one redraw at a time; the driver owns its life
#endif
};

// Writes the wake times, stamps tStart with the current calendar time and returns the one
// table. Every call does both, so a second call moves tStart.
AlarmTable& GetAlarmTable();

// The calendar time at the width of a time value: a 32-bit reading keeps the low 32 bits.
TimeValue ReadTime();

// tLater - tEarlier modulo 2^width, so the difference stays right where the readings wrapped.
TimeValue TimeDiff(TimeValue tLater, TimeValue tEarlier);
