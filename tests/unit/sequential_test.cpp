// The program and the sequential driver.
#include <algorithm>
#include <iterator>

#include "alarm/driver.h"
#include "alarm/program.h"
#include "alarm/screen.h"
#include "alarm/table.h"
#include "support.h"

namespace {

using SequentialTest = AlarmTest;

// Pins the title and closing texts as they are specified, byte for byte, where every other
// test takes them from alarm/screen.json.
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

  // Each alarm starts once the one before has rung: it first draws every second up to that
  // moment at once, all showing that moment, then one a second up to its own wake time.
  std::vector<std::vector<long long>> vExpected;
  long long tNow = 0;
  for (long long tWake : katWakeTimes) {
    std::vector<long long> v(static_cast<std::size_t>(tNow) + 1, tNow);
    for (long long tj = tNow + 1; tj <= tWake; ++tj) v.push_back(tj);
    vExpected.push_back(v);
    tNow = std::max(tNow, tWake);
  }
  ASSERT_GT(vExpected[3].size(), 1u + static_cast<std::size_t>(katWakeTimes[3]))
      << "the table is to have an alarm that falls due before an earlier one";
  for (std::size_t idx = 0; idx < vExpected.size(); ++idx) {
    EXPECT_EQ(run.vShown[idx], vExpected[idx]) << "alarm " << idx;
    EXPECT_EQ(run.vBellAfter[idx], vExpected[idx].size()) << "alarm " << idx;
  }
  EXPECT_EQ(run.vBells.size(), std::size(katWakeTimes));
}

}  // namespace
