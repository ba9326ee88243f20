// The threaded drivers, with and without the display lock.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "alarm/build_choices.h"
#include "alarm/driver.h"
#include "alarm/program.h"
#include "alarm/screen.h"
#include "alarm/table.h"
#include "support.h"

namespace {
std::atomic<int> nFetches{0};
std::atomic<bool> bDrawnDuringFetch{false};
}  // namespace

// The tests' stand-in for GetAlarmTable, linked in place of alarm/get_table.cpp: counts the
// fetches of the table and makes each one slow, so that racing threads would pile up inside it
// if nothing kept them out; StampAlarmTable does the real work.
AlarmTable& GetAlarmTable() {
  nFetches.fetch_add(1);
  std::size_t nBefore = FakeEventCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  AlarmTable& rTable = StampAlarmTable();
  if (FakeEventCount() != nBefore) bDrawnDuringFetch = true;
  return rTable;
}

namespace {

using ThreadsTest = AlarmTest;

const std::vector<std::intptr_t> kAll = {0, 1, 2, 3, 4};

std::vector<long long> Upto(long long tLast) {
  std::vector<long long> v;
  for (long long t = 0; t <= tLast; ++t) v.push_back(t);
  return v;
}

// The driver's life log, with the ends (whose order the scheduler picks) sorted: the lock, where
// there is one, exists before the first start and is deleted after the last end.
std::vector<std::string> LifeWithEndsSorted() {
  std::vector<std::string> v = FakeLifeLog();
  auto itEnds = std::find_if(v.begin(), v.end(), [](const std::string& s) { return s[0] == 'e'; });
  auto itAfter = std::find_if(itEnds, v.end(), [](const std::string& s) { return s[0] != 'e'; });
  std::sort(itEnds, itAfter);
  return v;
}

std::vector<std::string> ExpectedLife(const std::vector<std::intptr_t>& vStarted) {
  std::vector<std::string> v;
  if (kDisplayLock) v.push_back("init");
  for (std::intptr_t n : vStarted) v.push_back("start " + std::to_string(n));
  for (std::intptr_t n : vStarted) v.push_back("end " + std::to_string(n));
  if (kDisplayLock) v.push_back("delete");
  return v;
}

TEST_F(ThreadsTest, FiveAlarmsDrawEverySecondAndRingInWakeOrder) {
  FakeSetClock(LockstepClock(kT0, kAll));
  RunAlarms();

  AlarmRun run = ParseRun(FakeEvents());
  ASSERT_TRUE(run.vProblems.empty()) << run.vProblems.front();
  for (std::size_t idx = 0; idx < std::size(katWakeTimes); ++idx) {
    EXPECT_EQ(run.vShown[idx], Upto(katWakeTimes[idx])) << "alarm " << idx;
    EXPECT_EQ(run.vBellAfter[idx], run.vShown[idx].size()) << "alarm " << idx;
  }
  for (const Redraw& redraw : run.vRedraws) {
    EXPECT_EQ(redraw.idx, redraw.nThread) << "each thread draws its own index";
    if (kDisplayLock) {
      EXPECT_TRUE(redraw.bWhole) << Visible(redraw.sText);
    }
  }
  // In the order of the wake times.
  std::vector<std::intptr_t> vWakeOrder;
  for (std::intptr_t idx = 0; idx < kAlarmCount; ++idx) vWakeOrder.push_back(idx);
  std::stable_sort(vWakeOrder.begin(), vWakeOrder.end(), [](std::intptr_t a, std::intptr_t b) {
    return katWakeTimes[a] < katWakeTimes[b];
  });
  EXPECT_EQ(run.vBells, vWakeOrder);

  // RunAlarms returned only after the last alarm; the lock lived exactly as long as the threads.
  EXPECT_EQ(FakeLiveThreads(), 0);
  EXPECT_EQ(LifeWithEndsSorted(), ExpectedLife(kAll));
  EXPECT_EQ(FakeLockMisuses(), 0);

  // Five threads raced for the table: one fetch between them, plus the locked driver's own.
  EXPECT_EQ(nFetches.load(), kDisplayLock ? 2 : 1);
  EXPECT_FALSE(bDrawnDuringFetch.load()) << "a thread used the table before it was stored";
}

TEST_F(ThreadsTest, ARedrawHeldMidwayKeepsOthersOutOnlyUnderTheLock) {
  FakeSetClock(LockstepClock(kT0, kAll));
  std::mutex mtx;
  std::condition_variable cv;
  std::intptr_t nHolder = -1;
  std::size_t nHeldAt = 0;
  bool bRelease = false;
  // A redraw's first print starts with the head's text up to its first number.
  const std::string sHead = kszStatusHead;
  const std::string sHeadStart = sHead.substr(0, sHead.find('%'));
  FakeSetConsoleHook([&](const ConsoleEvent& event) {
    std::unique_lock<std::mutex> lock(mtx);
    if (nHolder >= 0 || event.sText.rfind(sHeadStart, 0) != 0) return;
    // Hold the first thread to draw between the first two prints of its redraw.
    nHolder = event.nThread;
    nHeldAt = FakeEventCount();
    cv.notify_all();
    cv.wait(lock, [&] { return bRelease; });
  });

  std::thread runner(RunAlarms);
  {
    std::unique_lock<std::mutex> lock(mtx);
    cv.wait(lock, [&] { return nHolder >= 0; });
  }
  // Events of other threads since the held redraw began with its clear. Their clears may come
  // before the holder's first print, so counting from the clear is what shows the overlap.
  auto fnOthersInside = [&] {
    std::vector<ConsoleEvent> vEvents = FakeEvents();
    std::size_t nBegin = nHeldAt;
    while (nBegin > 0 && !(vEvents[nBegin - 1].kind == EventKind::kClear &&
                           vEvents[nBegin - 1].nThread == nHolder)) {
      --nBegin;
    }
    int n = 0;
    for (std::size_t i = nBegin; i < vEvents.size(); ++i) {
      if (vEvents[i].nThread != nHolder) ++n;
    }
    return n;
  };
  // Locked: the other four end up waiting for the lock. Unlocked: their redraws land in the
  // middle of the held one.
  auto tGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((kDisplayLock ? FakeLockWaiters() < 4 : fnOthersInside() == 0) &&
         std::chrono::steady_clock::now() < tGiveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (kDisplayLock) {
    EXPECT_EQ(FakeLockWaiters(), 4);
    EXPECT_EQ(fnOthersInside(), 0) << "another redraw started inside the held one";
  } else {
    EXPECT_GT(fnOthersInside(), 0) << "nothing should keep other redraws out without the lock";
  }
  {
    std::lock_guard<std::mutex> lock(mtx);
    bRelease = true;
  }
  cv.notify_all();
  runner.join();
  EXPECT_EQ(ParseRun(FakeEvents()).vBells.size(), std::size(katWakeTimes));
}

TEST_F(ThreadsTest, AThreadThatCannotStartIsSkippedAndTheRestAreAwaited) {
  const std::vector<std::intptr_t> vStarted = {0, 1, 3, 4};
  FakeSetClock(LockstepClock(kT0, vStarted));
  FakeFailThreadStart(2);
  RunAlarms();

  AlarmRun run = ParseRun(FakeEvents());
  ASSERT_TRUE(run.vProblems.empty()) << run.vProblems.front();
  EXPECT_TRUE(run.vShown[2].empty());
  EXPECT_EQ(run.vBells, (std::vector<std::intptr_t>{0, 4, 3, 1}));
  EXPECT_EQ(FakeLiveThreads(), 0);
  EXPECT_EQ(LifeWithEndsSorted(), ExpectedLife(vStarted));
  EXPECT_EQ(FakeLockMisuses(), 0);
}

// The program goes on without the alarm whose thread could not start, then, once the others have
// ended, says so in one line and ends with a failure.
TEST_F(ThreadsTest, AThreadThatCannotStartIsReportedAfterTheOthersEndAndFailsTheRun) {
  FakeSetClock(LockstepClock(kT0, {0, 1, 3, 4}));
  FakeFailThreadStart(2);
  EXPECT_EQ(AlarmMain(), 1);

  std::vector<std::string> vLife = FakeLifeLog();
  ASSERT_FALSE(vLife.empty());
  const std::string& sReport = vLife.back();
  EXPECT_EQ(sReport, "report alarms: 1 Thread konnte nicht gestartet werden.\n");
  vLife.pop_back();
  EXPECT_EQ(std::count_if(vLife.begin(), vLife.end(),
                          [](const std::string& s) { return s.rfind("end ", 0) == 0; }),
            4)
      << "the report came before every started thread had ended";
  EXPECT_EQ(ParseRun(FakeEvents()).vBells.size(), 4u) << "the other alarms did not all ring";
}

}  // namespace
