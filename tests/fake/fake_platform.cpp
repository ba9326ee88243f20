#include "fake_platform.h"

#include <pthread.h>

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <thread>

#include "common/failure.h"
#include "common/format.h"
#include "common/thread_glue.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/thread.h"

namespace {

std::mutex mtxFake;
std::vector<ConsoleEvent> vEvents;
std::vector<std::string> vLife;
std::function<std::int64_t()> fnClock;
std::function<void(const ConsoleEvent&)> fnHook;
// Starts that still succeed before the one that fails; negative when no failure is due.
int nFailStart = -1;

std::atomic<int> nLiveThreads{0};
std::atomic<bool> abEnded[16] = {};
std::atomic<int> nLockWaiters{0};
std::atomic<int> nLockMisuses{0};
std::atomic<bool> bLockExists{false};
std::atomic<bool> bLockHeld{false};

thread_local std::intptr_t tlThread = -1;

void Log(std::string sEntry) {
  std::lock_guard<std::mutex> lock(mtxFake);
  vLife.push_back(std::move(sEntry));
}

void Record(EventKind kind, std::string sText) {
  ConsoleEvent event{kind, std::move(sText), tlThread};
  // The hook is copied under the lock and called after it, since a hook that calls FakeEvents
  // would otherwise lock mtxFake twice. The event is already stored by then, so the hook finds it
  // in the list.
  std::function<void(const ConsoleEvent&)> fnHookNow;
  {
    std::lock_guard<std::mutex> lock(mtxFake);
    vEvents.push_back(event);
    fnHookNow = fnHook;
  }
  if (fnHookNow) fnHookNow(event);
}

// Counts the thread out however it ends: return, EndThread or StopCountdown.
struct ThreadLife {
  std::intptr_t arg;
  ~ThreadLife() {
    // The log entry and the flag come before the count drops, so a test that sees the live count
    // fall also finds the thread's end recorded.
    Log("end " + std::to_string(arg));
    if (arg >= 0 && arg < 16) abEnded[arg] = true;
    nLiveThreads.fetch_sub(1);
  }
};

// The native entry of a fake thread: the common glue runs the routine, as on every platform.
void* ThreadEntry(void* pv) {
  auto* pStart = static_cast<ThreadStart*>(pv);
  tlThread = pStart->arg;
  // Keeps its own copy of the argument, so the destructor does not need pStart after the glue has
  // taken it.
  ThreadLife life{pStart->arg};
  try {
    RunThreadStart(pStart);
  } catch (const StopCountdown&) {
  }
  return nullptr;
}

// A print is recorded only after the formatting has finished, so a hook may throw. The text
// goes to the printing call's own string: a thread_local object with a destructor is freed at
// the thread's end after its storage, where the threads are winpthreads' (MinGW), and the heap
// broke about once in a hundred runs of the threads' tests under Wine.
thread_local std::string* tlpPrinted = nullptr;
void KeepPrinted(const char* pch, std::size_t cch) { tlpPrinted->assign(pch, cch); }

}  // namespace

void FakeReset() {
  // The atomics stay as they are: threads still running count themselves out later.
  std::lock_guard<std::mutex> lock(mtxFake);
  vEvents.clear();
  vLife.clear();
  fnClock = nullptr;
  fnHook = nullptr;
  nFailStart = -1;
}

void FakeSetClock(std::function<std::int64_t()> fnNewClock) {
  std::lock_guard<std::mutex> lock(mtxFake);
  fnClock = std::move(fnNewClock);
}

void FakeSetConsoleHook(std::function<void(const ConsoleEvent&)> fnNewHook) {
  std::lock_guard<std::mutex> lock(mtxFake);
  fnHook = std::move(fnNewHook);
}

std::vector<ConsoleEvent> FakeEvents() {
  std::lock_guard<std::mutex> lock(mtxFake);
  return vEvents;
}

std::size_t FakeEventCount() {
  std::lock_guard<std::mutex> lock(mtxFake);
  return vEvents.size();
}

void FakeFailThreadStart(int nth) {
  std::lock_guard<std::mutex> lock(mtxFake);
  nFailStart = nth;
}

std::vector<std::string> FakeLifeLog() {
  std::lock_guard<std::mutex> lock(mtxFake);
  return vLife;
}

int FakeLiveThreads() { return nLiveThreads.load(); }
bool FakeThreadEnded(std::intptr_t nThread) { return abEnded[nThread].load(); }
int FakeLockWaiters() { return nLockWaiters.load(); }
int FakeLockMisuses() { return nLockMisuses.load(); }
std::intptr_t FakeCurrentThread() { return tlThread; }

// The platform interface.

void Print(const char* pszFormat, ...) {
  std::string sPrinted;
  tlpPrinted = &sPrinted;
  va_list args;
  va_start(args, pszFormat);
  FormatAndWrite(KeepPrinted, pszFormat, args);
  va_end(args);
  tlpPrinted = nullptr;
  Record(EventKind::kPrint, std::move(sPrinted));
}

void ClearScreen() { Record(EventKind::kClear, ""); }

void WaitKey() { Record(EventKind::kKey, ""); }

int ReportFailures() {
  std::string sLine = FailureLine("alarms", "the fake's output never fails");
  if (sLine.empty()) return 0;
  Log("report " + sLine);
  return 1;
}

std::int64_t ReadCalendarTime() {
  std::function<std::int64_t()> fnClockNow;
  {
    std::lock_guard<std::mutex> lock(mtxFake);
    fnClockNow = fnClock;
  }
  // Called without mtxFake, so the clock may use the fake's other functions, but several threads
  // may be inside it at once.
  return fnClockNow ? fnClockNow() : 0;
}

void YieldProcessorTurn() { std::this_thread::yield(); }

// The natives under the common thread glue.

bool StartNativeThread(ThreadStart* pStart, ThreadHandle& hThread) {
  {
    std::lock_guard<std::mutex> lock(mtxFake);
    bool bFail = nFailStart == 0;
    // With 1 set, the next start sees 1 and succeeds, the one after sees 0 and fails, and the -1
    // left behind lets later ones through.
    if (nFailStart >= 0) --nFailStart;
    if (bFail) return false;
  }
  // Counted and logged before the thread exists, so its own end can never come ahead of its start.
  nLiveThreads.fetch_add(1);
  Log("start " + std::to_string(pStart->arg));
  return pthread_create(NewNativeIn<pthread_t>(hThread), nullptr, ThreadEntry, pStart) == 0;
}

void JoinNativeThread(ThreadHandle& hThread) {
  pthread_join(*NativeIn<pthread_t>(hThread), nullptr);
}

void InitLock(CriticalSection& cs) {
  NewNativeIn<std::mutex>(cs);
  bLockExists = true;
  Log("init");
}

void EnterLock(CriticalSection& cs) {
  if (!bLockExists) nLockMisuses.fetch_add(1);
  // Raised before lock() may block, so a test can tell that a thread has reached the lock.
  nLockWaiters.fetch_add(1);
  NativeIn<std::mutex>(cs)->lock();
  nLockWaiters.fetch_sub(1);
  bLockHeld = true;
}

void LeaveLock(CriticalSection& cs) {
  // Cleared while the mutex is still held; after the unlock it could wipe out the true set by the
  // next owner.
  bLockHeld = false;
  NativeIn<std::mutex>(cs)->unlock();
}

void DeleteLock(CriticalSection& cs) {
  // One bad delete counts once, however many of the three conditions it breaks.
  if (!bLockExists || bLockHeld || nLockWaiters.load() != 0) nLockMisuses.fetch_add(1);
  NativeIn<std::mutex>(cs)->~mutex();
  bLockExists = false;
  Log("delete");
}
