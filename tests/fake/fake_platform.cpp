#include "fake_platform.h"

#include <pthread.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/thread.h"

namespace {

std::mutex mtxFake;
std::vector<ConsoleEvent> vEvents;
std::vector<std::string> vLife;
std::function<std::int64_t()> fnClock;
std::function<void(const ConsoleEvent&)> fnHook;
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
  std::function<void(const ConsoleEvent&)> fnHookNow;
  {
    std::lock_guard<std::mutex> lock(mtxFake);
    vEvents.push_back(event);
    fnHookNow = fnHook;
  }
  if (fnHookNow) fnHookNow(event);
}

struct ThreadStart {
  ThreadRoutine routine;
  std::intptr_t arg;
};

// Counts the thread out however it ends: return, EndThread (which unwinds) or StopCountdown.
struct ThreadLife {
  std::intptr_t arg;
  ~ThreadLife() {
    Log("end " + std::to_string(arg));
    if (arg >= 0 && arg < 16) abEnded[arg] = true;
    nLiveThreads.fetch_sub(1);
  }
};

void* RunThread(void* pv) {
  ThreadStart start = *static_cast<ThreadStart*>(pv);
  delete static_cast<ThreadStart*>(pv);
  tlThread = start.arg;
  ThreadLife life{start.arg};
  try {
    start.routine(start.arg);
  } catch (const StopCountdown&) {
  }
  return nullptr;
}

std::mutex* Mutex(CriticalSection& cs) {
  return std::launder(reinterpret_cast<std::mutex*>(cs.abStorage));
}

}  // namespace

void FakeReset() {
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
  char abText[512];
  va_list args;
  va_start(args, pszFormat);
  std::vsnprintf(abText, sizeof abText, pszFormat, args);
  va_end(args);
  Record(EventKind::kPrint, abText);
}

void ClearScreen() { Record(EventKind::kClear, ""); }

void WaitKey() { Record(EventKind::kKey, ""); }

std::int64_t ReadCalendarTime() {
  std::function<std::int64_t()> fnClockNow;
  {
    std::lock_guard<std::mutex> lock(mtxFake);
    fnClockNow = fnClock;
  }
  return fnClockNow ? fnClockNow() : 0;
}

void YieldProcessorTurn() { std::this_thread::yield(); }

ThreadHandle StartThread(ThreadRoutine routine, std::intptr_t arg) {
  {
    std::lock_guard<std::mutex> lock(mtxFake);
    bool bFail = nFailStart == 0;
    if (nFailStart >= 0) --nFailStart;
    if (bFail) return 0;
  }
  nLiveThreads.fetch_add(1);
  Log("start " + std::to_string(arg));
  pthread_t thread{};
  pthread_create(&thread, nullptr, RunThread, new ThreadStart{routine, arg});
  return static_cast<ThreadHandle>(thread);
}

void EndThread() { pthread_exit(nullptr); }

void WaitForThreads(int n, ThreadHandle* phThreads) {
  for (int i = 0; i < n; ++i) {
    if (phThreads[i] != 0) pthread_join(static_cast<pthread_t>(phThreads[i]), nullptr);
  }
}

void InitLock(CriticalSection& cs) {
  static_assert(sizeof(std::mutex) <= sizeof cs.abStorage);
  new (cs.abStorage) std::mutex;
  bLockExists = true;
  Log("init");
}

void EnterLock(CriticalSection& cs) {
  if (!bLockExists) nLockMisuses.fetch_add(1);
  nLockWaiters.fetch_add(1);
  Mutex(cs)->lock();
  nLockWaiters.fetch_sub(1);
  bLockHeld = true;
}

void LeaveLock(CriticalSection& cs) {
  bLockHeld = false;
  Mutex(cs)->unlock();
}

void DeleteLock(CriticalSection& cs) {
  if (!bLockExists || bLockHeld || nLockWaiters.load() != 0) nLockMisuses.fetch_add(1);
  Mutex(cs)->~mutex();
  bLockExists = false;
  Log("delete");
}
