#include "common/thread_glue.h"

#include <csetjmp>

#include "common/failure.h"

namespace {

// A start record is held only until the new thread begins, so a few cover any number of
// threads started one after another.
constexpr int kStartRecords = 32;
ThreadStart aStarts[kStartRecords];

std::atomic<int> nStarted{0};
thread_local int tlThreadNumber = 0;

// Where EndThread takes the calling thread: back into its own RunThreadStart.
thread_local std::jmp_buf* tlEndJump = nullptr;

ThreadStart* TakeStartRecord() {
  for (ThreadStart& start : aStarts) {
    if (!start.bInUse.exchange(true, std::memory_order_acquire)) return &start;
  }
  return nullptr;
}

}  // namespace

ThreadHandle StartThread(ThreadRoutine routine, std::intptr_t arg) {
  ThreadHandle hThread{};
  ThreadStart* pStart = TakeStartRecord();
  if (pStart == nullptr) {
    NoteThreadStartFailure();
    return hThread;
  }
  pStart->routine = routine;
  pStart->arg = arg;
  pStart->nNumber = nStarted.fetch_add(1, std::memory_order_relaxed) + 1;
  hThread.bToWaitFor = StartNativeThread(pStart, hThread);
  if (!hThread.bToWaitFor) {
    pStart->bInUse.store(false, std::memory_order_release);
    NoteThreadStartFailure();
  }
  return hThread;
}

void RunThreadStart(ThreadStart* pStart) {
  const ThreadRoutine routine = pStart->routine;
  const std::intptr_t arg = pStart->arg;
  tlThreadNumber = pStart->nNumber;
  pStart->bInUse.store(false, std::memory_order_release);

  // EndThread jumps back here instead of unwinding: a forced unwind through the routine's frames
  // depends on the run-time's unwinder and its personality routines agreeing, which not every
  // toolchain guarantees. Skipping the frames is sound because the routine holds no object with
  // a non-trivial destructor when it calls EndThread (the interface requires it).
  std::jmp_buf jbEnd;
  if (setjmp(jbEnd) == 0) {
    tlEndJump = &jbEnd;
    routine(arg);
  }
  tlEndJump = nullptr;
}

int ThreadNumber() { return tlThreadNumber; }

void EndThread() { std::longjmp(*tlEndJump, 1); }

void WaitForThreads(int n, ThreadHandle* phThreads) {
  for (int i = 0; i < n; ++i) {
    if (!phThreads[i].bToWaitFor) continue;
    JoinNativeThread(phThreads[i]);
    phThreads[i].bToWaitFor = false;
  }
}
