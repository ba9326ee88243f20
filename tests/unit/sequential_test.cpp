// The program and the sequential driver.
#include "alarm/driver.h"
#include "alarm/program.h"
#include "alarm/table.h"
#include "support.h"

namespace {

using SequentialTest = AlarmTest;

TEST_F(SequentialTest, FrameShowsTitleRunsAlarmsAndClosesWithZero) {
  FakeSetClock(SteppingClock(kT0, 1000));
  EXPECT_EQ(AlarmMain(), 0);

  std::vector<ConsoleEvent> vEvents = FakeEvents();
  // The head has five steps and the tail four, so more than nine events means that they do not
  // overlap and that something lies between them. It also keeps nTail from wrapping below zero.
  ASSERT_GT(vEvents.size(), 9u);
  struct Step {
    EventKind kind;
    std::string sText;
  };
  const std::vector<Step> vHead = {
      {EventKind::kPrint, "\n\r       Velmorand:"},
      {EventKind::kPrint, "\n\r       Programm zum mehrfachen Wecken"},
      {EventKind::kPrint, "\n\n       (mit bel. Taste weiter)\n"},
      {EventKind::kKey, ""},
      {EventKind::kClear, ""},
  };
  const std::vector<Step> vTail = {
      {EventKind::kPrint, "\a"},  // the last alarm's bell
      {EventKind::kClear, ""},
      {EventKind::kPrint, "\n\r       Beendigung mit bel. Taste\n\r       "},
      {EventKind::kKey, ""},
  };
  for (std::size_t i = 0; i < vHead.size(); ++i) {
    EXPECT_EQ(vEvents[i].kind, vHead[i].kind) << "event " << i;
    EXPECT_EQ(Visible(vEvents[i].sText), Visible(vHead[i].sText)) << "event " << i;
  }
  std::size_t nTail = vEvents.size() - vTail.size();
  for (std::size_t i = 0; i < vTail.size(); ++i) {
    EXPECT_EQ(vEvents[nTail + i].kind, vTail[i].kind) << "event from the end " << vTail.size() - i;
    EXPECT_EQ(Visible(vEvents[nTail + i].sText), Visible(vTail[i].sText));
  }
  // The alarm phase between them reads no key.
  std::size_t nKeys = 0;
  for (const ConsoleEvent& event : vEvents) nKeys += event.kind == EventKind::kKey ? 1 : 0;
  // One key belongs to the head and one to the tail, so a third would come from the alarms.
  EXPECT_EQ(nKeys, 2u);
}

TEST_F(SequentialTest, LaterAlarmsCatchUpInABurstAndRingLate) {
  FakeSetClock(SteppingClock(kT0, 1000));
  RunAlarms();
  AlarmRun run = ParseRun(FakeEvents());
  ASSERT_TRUE(run.vProblems.empty()) << run.vProblems.front();

  // Expands pairs of count and time: {6, 5}, {1, 6} becomes 5, 5, 5, 5, 5, 5, 6.
  auto fnTimes = [](std::initializer_list<std::pair<int, long long>> vRuns) {
    std::vector<long long> v;
    for (auto [n, tj] : vRuns) v.insert(v.end(), static_cast<std::size_t>(n), tj);
    return v;
  };
  // The alarms share one start but run one after another. Alarm 1 begins when 5 seconds have
  // passed, so it makes its redraws for seconds 0 to 5 at once, all showing 5, then one a second
  // up to 10. The list holds only if a whole burst fits into one second of the clock, that is,
  // into fewer than 1000 readings.
  const std::vector<std::vector<long long>> vExpected = {
      {0, 1, 2, 3, 4, 5},
      fnTimes({{6, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}}),        // burst of 6
      fnTimes({{11, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 15}}),  // burst of 11
      fnTimes({{16, 15}}),  // overdue: 16 redraws showing 15, then the bell at once
      fnTimes({{16, 15}}),
  };
  for (std::size_t idx = 0; idx < 5; ++idx) {
    EXPECT_EQ(run.vShown[idx], vExpected[idx]) << "alarm " << idx;
    // On a single thread vBellAfter counts from the previous bell, so equality means that no
    // redraw is missing or left over between two bells.
    EXPECT_EQ(run.vBellAfter[idx], vExpected[idx].size()) << "alarm " << idx;
  }
  EXPECT_EQ(run.vBells.size(), 5u);
}

}  // namespace
