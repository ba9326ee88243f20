/*
 * Feeds the countdown scripted time and turns what it printed back into data a test can compare.
 * The clocks are closures whose position sits behind a shared_ptr, so every copy of the
 * std::function goes on from the same reading. After a run, ParseRun folds the recorded console
 * events into redraws, bells and problems, and ReadHead takes the index and elapsed time out of
 * each finished redraw.
 */
#include "support.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "alarm/countdown.h"
#include "alarm/screen.h"
#include "alarm/table.h"
#include "platform/thread.h"

namespace {
// Left alone by TearDown, so a second test in the same process fails in SetUp before its body
// runs.
int nTestsInProcess = 0;

// Reads the two numbers of a redraw's head by the head's format (alarm/screen.json): each
// conversion a number, padding before it allowed, every other character as it stands.
bool ReadHead(const std::string& sText, int& rIdx, long long& rtj) {
  const std::string sFormat = kszStatusHead;
  std::vector<long long> vNumbers;
  std::size_t ib = 0;
  for (std::size_t i = 0; i < sFormat.size(); ++i) {
    if (sFormat[i] == '%') {
      // Skips flags, width and length up to the 'd', so every conversion in the format must end in
      // one.
      i = sFormat.find('d', i);
      while (ib < sText.size() && sText[ib] == ' ') ++ib;
      char* pchEnd = nullptr;
      const char* pchAt = sText.c_str() + ib;
      long long n = std::strtoll(pchAt, &pchEnd, 10);
      if (pchEnd == pchAt) return false;
      vNumbers.push_back(n);
      ib += static_cast<std::size_t>(pchEnd - pchAt);
    } else if (ib >= sText.size() || sText[ib++] != sFormat[i]) {
      return false;
    }
  }
  // The loop stops where the format does, so the wake times that follow the head are not looked
  // at.
  if (vNumbers.size() != 2) return false;
  rIdx = static_cast<int>(vNumbers[0]);
  rtj = vNumbers[1];
  return true;
}
}  // namespace

void AlarmTest::SetUp() {
  ASSERT_EQ(++nTestsInProcess, 1) << "each test needs a fresh process: run them through ctest";
  FakeReset();
}

void AlarmTest::TearDown() { FakeReset(); }

std::function<std::int64_t()> SteppingClock(std::int64_t tStart, int nReadsPerSecond) {
  auto pnReads = std::make_shared<std::atomic<std::int64_t>>(0);
  // Integer division: at 1000 reads per second, readings 0 to 999 give tStart and reading 1000
  // gives tStart + 1.
  return [=] { return tStart + pnReads->fetch_add(1) / nReadsPerSecond; };
}

std::function<std::int64_t()> LockstepClock(std::int64_t tStart,
                                            const std::vector<std::intptr_t>& vIds) {
  struct State {
    std::mutex mtx;
    std::int64_t t;
    std::map<std::intptr_t, int> mReads;  // readings of the current second, per thread
  };
  auto pState = std::make_shared<State>();
  pState->t = tStart;
  return [=] {
    std::lock_guard<std::mutex> lock(pState->mtx);
    std::intptr_t nThread = FakeCurrentThread();
    if (nThread < 0) return pState->t;
    ++pState->mReads[nThread];
    bool bAllDone = true;
    for (std::intptr_t nId : vIds) {
      // A listed thread that has not read yet counts as 0 and holds the second back; one that has
      // ended no longer does.
      if (pState->mReads[nId] < 2 && !FakeThreadEnded(nId)) bAllDone = false;
    }
    if (bAllDone) {
      pState->mReads.clear();
      // The reading that completes a second still returns it; the next reading is the first to see
      // the new one.
      return pState->t++;
    }
    return pState->t;
  };
}

std::function<std::int64_t()> ScriptClock(const std::vector<std::int64_t>& vtReadings) {
  auto pnNext = std::make_shared<std::atomic<std::size_t>>(0);
  return [=] {
    std::size_t n = pnNext->fetch_add(1);
    // vtReadings must not be empty, or size() - 1 wraps round and no longer bounds n.
    return vtReadings[std::min(n, vtReadings.size() - 1)];
  };
}

void RunOneCountdown(int idx, std::function<std::int64_t()> fnClock) {
  // Fetched only where the lock is, as by the driver.
  AlarmTable* pTable = kDisplayLock ? &GetAlarmTable() : nullptr;
  if constexpr (kDisplayLock) InitDisplayLock(*pTable);
  FakeSetClock(std::move(fnClock));
  ThreadHandle hThread = StartThread(AlarmCountdown, idx);
  WaitForThreads(1, &hThread);
  // Only after the wait, when the countdown can no longer use the lock.
  if constexpr (kDisplayLock) DeleteDisplayLock(*pTable);
}

AlarmRun ParseRun(const std::vector<ConsoleEvent>& vEvents) {
  struct Open {
    Redraw redraw;
    int nPrints = 0;
  };
  AlarmRun run;
  run.vShown.resize(static_cast<std::size_t>(kAlarmCount));
  run.vBellAfter.resize(static_cast<std::size_t>(kAlarmCount), 0);
  std::map<std::intptr_t, Open> mOpen;  // redraws under way, per thread
  // Redraws before each bell: counted per thread in threaded runs, since the last bell when
  // everything runs on the main thread.
  std::map<std::intptr_t, std::size_t> mDrawn;
  std::size_t nSinceBell = 0;
  for (const ConsoleEvent& event : vEvents) {
    bool bBell = event.kind == EventKind::kPrint && event.sText == kszBell;
    if (!bBell) {
      // Any event but a bell spoils the redraws other threads have open; a bell may ring inside
      // them.
      for (auto& [nThread, open] : mOpen) {
        if (nThread != event.nThread) open.redraw.bWhole = false;
      }
    }
    auto it = mOpen.find(event.nThread);
    if (event.kind == EventKind::kClear) {
      if (it != mOpen.end()) run.vProblems.push_back("clear inside a redraw");
      mOpen[event.nThread] = Open{Redraw{event.nThread, -1, -1, "", true}};
      continue;
    }
    if (event.kind != EventKind::kPrint) {
      run.vProblems.push_back("a key was read");
      continue;
    }
    if (bBell) {
      if (it != mOpen.end()) run.vProblems.push_back("bell inside its own redraw");
      // A fake thread's number is its alarm's index. On the main thread alarms run in turn, so the
      // bells rung so far give the index.
      std::size_t idx =
          event.nThread >= 0 ? static_cast<std::size_t>(event.nThread) : run.vBells.size();
      if (idx < static_cast<std::size_t>(kAlarmCount))
        run.vBellAfter[idx] = event.nThread >= 0 ? mDrawn[event.nThread] : nSinceBell;
      nSinceBell = 0;
      run.vBells.push_back(event.nThread);
      continue;
    }
    if (it == mOpen.end()) {
      run.vProblems.push_back("print outside a redraw: " + Visible(event.sText));
      continue;
    }
    Open& open = it->second;
    open.redraw.sText += event.sText;
    if (++open.nPrints < kAlarmCount + 2) continue;  // the head, each wake time, the end
    // Copied first, because the erase destroys the entry that open refers to.
    Redraw redraw = open.redraw;
    mOpen.erase(it);
    // Counted before the head is read, so a malformed line still counts towards vBellAfter but is
    // missing from vShown.
    ++mDrawn[event.nThread];
    ++nSinceBell;
    if (!ReadHead(redraw.sText, redraw.idx, redraw.tj) || redraw.idx < 0 ||
        redraw.idx >= kAlarmCount) {
      run.vProblems.push_back("not a status line: " + Visible(redraw.sText));
      continue;
    }
    run.vShown[static_cast<std::size_t>(redraw.idx)].push_back(redraw.tj);
    run.vRedraws.push_back(redraw);
  }
  if (!mOpen.empty()) run.vProblems.push_back("a redraw was left unfinished");
  return run;
}

// Spells out line feed, carriage return and bell, so that a failure message shows them instead of
// acting on them.
std::string Visible(const std::string& s) {
  std::string sOut;
  for (char ch : s) {
    if (ch == '\n') {
      sOut += "\\n";
    } else if (ch == '\r') {
      sOut += "\\r";
    } else if (ch == '\a') {
      sOut += "\\a";
    } else {
      sOut += ch;
    }
  }
  return sOut;
}
