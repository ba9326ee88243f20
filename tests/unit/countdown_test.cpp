// The table and one alarm's countdown; the same in every build, at its own time width.
#include <algorithm>
#include <cstring>
#include <string>

#include "alarm/build_choices.h"
#include "alarm/screen.h"
#include "alarm/table.h"
#include "support.h"

namespace {

using TableTest = AlarmTest;
using CountdownTest = AlarmTest;

TEST_F(TableTest, SecondFetchMovesOnlyTheStart) {
  FakeSetClock(ScriptClock({kT0, kT0 + 42}));
  AlarmTable& rFirst = GetAlarmTable();
  EXPECT_EQ(rFirst.tStart, static_cast<TimeValue>(kT0));
  for (int i = 0; i < kAlarmCount; ++i)
    EXPECT_EQ(rFirst.tAlarm[i], katWakeTimes[i]) << "alarm " << i;

  // The display lock, where the table has one: filled with a pattern that the fetch must leave.
  auto fnPatternLeft = [](auto& rTable, bool bFill) {
    if constexpr (kDisplayLock) {
      unsigned char abyPattern[sizeof rTable.csDisplay];
      std::memset(abyPattern, 0xA5, sizeof abyPattern);
      if (bFill) std::memcpy(&rTable.csDisplay, abyPattern, sizeof abyPattern);
      return std::memcmp(&rTable.csDisplay, abyPattern, sizeof abyPattern) == 0;
    }
    return true;
  };
  fnPatternLeft(rFirst, true);
  AlarmTable& rSecond = GetAlarmTable();
  EXPECT_EQ(&rSecond, &rFirst);
  EXPECT_EQ(rSecond.tStart, static_cast<TimeValue>(kT0 + 42));
  for (int i = 0; i < kAlarmCount; ++i)
    EXPECT_EQ(rSecond.tAlarm[i], katWakeTimes[i]) << "alarm " << i;
  EXPECT_TRUE(fnPatternLeft(rSecond, false)) << "the display lock belongs to the driver";
}

TEST_F(CountdownTest, RedrawIsOneClearAndSevenPrintsThenTheBell) {
  RunOneCountdown(0, ScriptClock({kT0, kT0, kT0 + 5}));
  std::vector<ConsoleEvent> vEvents = FakeEvents();
  ASSERT_EQ(vEvents.size(), 6 * (kAlarmCount + 3) + 1u);

  // The status line's format pinned as specified; the wake times, right-aligned in four
  // columns, are alarm/screen.json's.
  std::vector<std::string> vFirst = {"", "\n\r       [Idx:0]   Zeit:  0  [Weckzeiten:"};
  for (long long tWake : katWakeTimes) {
    std::string sWake = std::to_string(tWake);
    vFirst.push_back(std::string(4 - std::min<std::size_t>(4, sWake.size()), ' ') + sWake);
  }
  vFirst.push_back("]\r");
  for (std::size_t i = 0; i < vFirst.size(); ++i) {
    EXPECT_EQ(vEvents[i].kind, i == 0 ? EventKind::kClear : EventKind::kPrint) << "event " << i;
    EXPECT_EQ(Visible(vEvents[i].sText), Visible(vFirst[i])) << "event " << i;
  }
  EXPECT_EQ(vEvents[5 * vFirst.size() + 1].sText, "\n\r       [Idx:0]   Zeit:  5  [Weckzeiten:");
  EXPECT_EQ(vEvents.back().sText, "\a");
}

struct ClockCase {
  const char* pszName;
  int idx;
  std::vector<std::int64_t> vtReadings;  // the first one is the fetch's stamp
  std::vector<long long> vShown;         // tj of every redraw, in order
  friend void PrintTo(const ClockCase& c, std::ostream* pos) { *pos << c.pszName; }
};

class CountdownClockTest : public AlarmTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(CountdownClockTest, DrawsEverySecondOnceAndRingsOnTime) {
  const ClockCase& c = GetParam();
  RunOneCountdown(c.idx, ScriptClock(c.vtReadings));
  AlarmRun run = ParseRun(FakeEvents());
  EXPECT_TRUE(run.vProblems.empty()) << run.vProblems.front();
  EXPECT_EQ(run.vShown[static_cast<std::size_t>(c.idx)], c.vShown);
  ASSERT_EQ(run.vBells.size(), 1u);
  EXPECT_EQ(run.vBellAfter[static_cast<std::size_t>(c.idx)], c.vShown.size())
      << "the bell comes right after the redraw of its second";
}

constexpr std::int64_t kMax32 = 0x7fffffff;
constexpr std::int64_t kWrap32 = 0x100000000;

INSTANTIATE_TEST_SUITE_P(
    Clocks, CountdownClockTest,
    ::testing::Values(
        ClockCase{"steady",
                  4,
                  {kT0, kT0, kT0 + 1, kT0 + 2, kT0 + 3, kT0 + 4, kT0 + 5, kT0 + 6, kT0 + 7},
                  {0, 1, 2, 3, 4, 5, 6, 7}},
        // Several seconds between two polls: one redraw per second missed, all showing now.
        ClockCase{"jump_forward", 0, {kT0, kT0, kT0 + 9}, {0, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        // Set back below the start: nothing is drawn until the clock is back at nShown, and the
        // alarm does not ring early.
        ClockCase{"set_back",
                  0,
                  {kT0, kT0, kT0 + 2, kT0 - 3, kT0 + 1, kT0 + 2, kT0 + 3, kT0 + 4, kT0 + 5},
                  {0, 2, 2, 3, 4, 5}},
        // The 32-bit reading passes the largest positive value, then wraps to 0.
        ClockCase{"past_int32_max",
                  0,
                  {kMax32 - 2, kMax32 - 2, kMax32 - 1, kMax32, kMax32 + 1, kMax32 + 2, kMax32 + 3},
                  {0, 1, 2, 3, 4, 5}},
        ClockCase{
            "past_2_to_32",
            0,
            {kWrap32 - 2, kWrap32 - 2, kWrap32 - 1, kWrap32, kWrap32 + 1, kWrap32 + 2, kWrap32 + 3},
            {0, 1, 2, 3, 4, 5}}),
    [](const ::testing::TestParamInfo<ClockCase>& param) {
      return std::string(param.param.pszName);
    });

TEST_F(CountdownTest, ElapsedTimeIsPrintedAtTheFullTimeWidth) {
  constexpr std::int64_t kFar = 5'000'000'000;  // needs 33 bits
  // Two redraws are enough to see the number; the burst behind them would never end here.
  int nRedraws = 0;
  FakeSetConsoleHook([&](const ConsoleEvent& event) {
    if (event.sText == "]\r" && ++nRedraws == 2) throw StopCountdown{};
  });
  RunOneCountdown(1, ScriptClock({kT0, kT0, kT0 + kFar}));
  std::vector<ConsoleEvent> vEvents = FakeEvents();
  // The second redraw's head: after the first redraw's clear and prints, and its own clear.
  const std::size_t iHead = kAlarmCount + 4;
  ASSERT_GT(vEvents.size(), iHead);
  // A 32-bit build keeps the low 32 bits of the difference.
  const char* pszExpected = kTimeBits == 64 ? "\n\r       [Idx:1]   Zeit:5000000000  [Weckzeiten:"
                                            : "\n\r       [Idx:1]   Zeit:705032704  [Weckzeiten:";
  EXPECT_EQ(Visible(vEvents[iHead].sText), Visible(pszExpected));
}

}  // namespace
