#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fake_platform.h"

// The table and the countdown's cached reference live as long as the process, as they do in the
// programs, so every test needs a process of its own; ctest gives it one.
class AlarmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

inline constexpr std::int64_t kT0 = 1'700'000'000;

// Every reading moves the clock on by 1/nReadsPerSecond of a second, so polling alarms see time
// pass as fast as they poll. Safe to read from several threads.
std::function<std::int64_t()> SteppingClock(std::int64_t tStart, int nReadsPerSecond);

// Moves on one second only once each of the alarm threads vIds is done with the current second:
// has read it a second time, after drawing and checking its wake time, or has ended. So every
// thread sees every second, and the run is the same each time. Readings on
// other threads do not count.
std::function<std::int64_t()> LockstepClock(std::int64_t tStart,
                                            const std::vector<std::intptr_t>& vIds);

// Returns the values one per reading; the last one stays.
std::function<std::int64_t()> ScriptClock(const std::vector<std::int64_t>& vtReadings);

// Runs AlarmCountdown(idx) on a fake thread to its end, with the display lock in place where the
// build has one. The clock is set only after the lock is, so the countdown's own fetch of the
// table takes the first reading.
void RunOneCountdown(int idx, std::function<std::int64_t()> fnClock);

// One status line drawn: a clear and the seven prints after it on the same thread.
struct Redraw {
  std::intptr_t nThread;
  int idx;
  long long tj;
  std::string sText;  // everything printed, from the first print to the closing "]\r"
  bool bWhole;        // no other thread printed or cleared between its clear and its end
};

struct AlarmRun {
  std::vector<Redraw> vRedraws;                // in the order they were completed
  std::vector<std::intptr_t> vBells;           // threads, in the order they rang
  std::vector<std::vector<long long>> vShown;  // per alarm index: tj of each of its redraws
  std::vector<std::size_t> vBellAfter;         // per alarm index: its redraws made before it rang
  std::vector<std::string> vProblems;          // anything that is not a redraw or a bell
};

// Reads the console events of alarms back into redraws and bells.
AlarmRun ParseRun(const std::vector<ConsoleEvent>& vEvents);

std::string Visible(const std::string& s);
