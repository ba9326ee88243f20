#pragma once

#include <cstdint>

// Threads and the one kind of lock the alarms need.

using ThreadRoutine = void (*)(std::intptr_t);

// 0 stands for a thread that could not be started.
using ThreadHandle = std::uintptr_t;

// Starts a thread with the default stack size that runs routine(arg).
ThreadHandle StartThread(ThreadRoutine routine, std::intptr_t arg);

// Ends the calling thread; it must have been started by StartThread.
[[noreturn]] void EndThread();

// Returns once every started thread among the n handles has ended, with no time-out, and
// releases them. Handles of threads that could not be started are skipped.
void WaitForThreads(int n, ThreadHandle* phThreads);

// A lock for threads of one process. Its storage lives wherever the user puts it, so its size
// is fixed here and each platform checks that its own lock fits.
struct CriticalSection {
  alignas(8) unsigned char abStorage[64];
};

void InitLock(CriticalSection& cs);
void EnterLock(CriticalSection& cs);
void LeaveLock(CriticalSection& cs);
void DeleteLock(CriticalSection& cs);
