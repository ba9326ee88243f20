#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/thread.h"

// What every platform's threads share. thread_glue.cpp implements StartThread, EndThread and
// WaitForThreads once; a platform supplies only the natives declared below, and keeps its own
// handle and lock inside the opaque storage with NativeIn.

// The routine and argument of one thread being started, from StartThread until the new thread
// has taken them.
struct ThreadStart {
  ThreadRoutine routine;
  std::intptr_t arg;
  int nNumber;  // the thread's place in start order, from 1
  std::atomic<bool> bInUse;
};

// Native, one per platform: starts a thread whose native entry calls RunThreadStart(pStart) and
// returns normally afterwards, and keeps its name in hThread. False if no thread was started.
bool StartNativeThread(ThreadStart* pStart, ThreadHandle& hThread);

// Native, one per platform: waits until the thread has ended, then releases its name.
void JoinNativeThread(ThreadHandle& hThread);

// Called first by every native thread entry, on the new thread: runs the routine and returns
// when it has returned or called EndThread.
void RunThreadStart(ThreadStart* pStart);

// The calling thread's place among the threads StartThread started, in the order of the calls:
// 1 for the first, 2 for the next; 0 for a thread it did not start, such as main. The browser's
// page shows with it which thread made each print.
int ThreadNumber();

// The native object a platform keeps inside a ThreadHandle or a CriticalSection: NewNativeIn
// makes it there, NativeIn reaches it afterwards.
template <class Native, class Opaque>
Native* NewNativeIn(Opaque& opaque) {
  static_assert(sizeof(Native) <= sizeof opaque.abyStorage && alignof(Native) <= alignof(Opaque),
                "the platform's own object must fit the interface's storage");
  return new (opaque.abyStorage) Native;
}

template <class Native, class Opaque>
Native* NativeIn(Opaque& opaque) {
  return std::launder(reinterpret_cast<Native*>(opaque.abyStorage));
}
