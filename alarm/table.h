#pragma once

#include <iterator>
#include <type_traits>

#include "alarm/build_choices.h"
#include "alarm/screen.h"
#include "platform/thread.h"

// One alarm for each wake time of alarm/screen.json.
inline constexpr int kAlarmCount = static_cast<int>(std::size(katWakeTimes));

struct AlarmTimes {
  TimeValue tStart;               // calendar time every alarm counts from
  TimeValue tAlarm[kAlarmCount];  // wake times, in seconds after tStart
};

struct AlarmTimesAndLock : AlarmTimes {
  CriticalSection csDisplay;  // held for one redraw at a time; the driver owns its life
};

// Only the programs whose redraws take the display lock have it in their table.
using AlarmTable = std::conditional_t<kDisplayLock, AlarmTimesAndLock, AlarmTimes>;

// Writes the wake times, stamps tStart with the current calendar time and returns the one
// table. Every call does both, so a second call moves tStart.
// The tests' seam: alone in get_table.cpp, so the threads' tests link a GetAlarmTable of their
// own, which counts the fetches, in place of it.
AlarmTable& GetAlarmTable();

// All that GetAlarmTable does, for the real one and the tests' stand-in alike.
AlarmTable& StampAlarmTable();

// The display lock's operations where the program has one, nothing elsewhere. Generic only so
// that a table without csDisplay never has to name it.
void InitDisplayLock(auto& rTable) {
  if constexpr (kDisplayLock) InitLock(rTable.csDisplay);
}
void EnterDisplayLock(auto& rTable) {
  if constexpr (kDisplayLock) EnterLock(rTable.csDisplay);
}
void LeaveDisplayLock(auto& rTable) {
  if constexpr (kDisplayLock) LeaveLock(rTable.csDisplay);
}
void DeleteDisplayLock(auto& rTable) {
  if constexpr (kDisplayLock) DeleteLock(rTable.csDisplay);
}

// The calendar time at the width of a time value: a 32-bit reading keeps the low 32 bits.
TimeValue ReadTime();

// tLater - tEarlier modulo 2^width, so the difference stays right where the readings wrapped.
TimeValue TimeDiff(TimeValue tLater, TimeValue tEarlier);
