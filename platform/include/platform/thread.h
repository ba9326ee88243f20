#pragma once

#include <cstdint>

// Threads and the one kind of lock the alarms need.

using ThreadRoutine = void (*)(std::intptr_t);

// Names a started thread. What a platform names it by (an integer, a pointer or a structure) is
// kept inside, so the size is fixed here and each platform checks that its own fits.
struct ThreadHandle {
  alignas(8) unsigned char abyStorage[16];
  // True from a start that succeeded until WaitForThreads has waited for the thread; false for
  // a thread that could not be started, or one already waited for: nothing left to wait for.
  bool bToWaitFor;
};

// Starts a thread with the default stack size that runs routine(arg). Allocates nothing: the
// start data wait in a fixed pool until the new thread has taken them, so a start fails when
// too many others are still under way.
ThreadHandle StartThread(ThreadRoutine routine, std::intptr_t arg);

// Ends the calling thread at once, as if its routine had returned; it must have been started by
// StartThread. The frames it leaves are not unwound: the routine may hold nothing that needs
// destroying when it calls this.
[[noreturn]] void EndThread();

// Returns once every started thread among the n handles has ended, with no time-out, and
// releases them. Handles with nothing to wait for (bToWaitFor false) are skipped.
void WaitForThreads(int n, ThreadHandle* phThreads);

// A lock for threads of one process. Its storage lives wherever the user puts it, so its size
// is fixed here and each platform checks that its own lock fits.
struct CriticalSection {
  alignas(8) unsigned char abyStorage[64];
};

void InitLock(CriticalSection& cs);
void EnterLock(CriticalSection& cs);
void LeaveLock(CriticalSection& cs);
void DeleteLock(CriticalSection& cs);
