#include "platform/thread.h"

#include <process.h>
#include <windows.h>

#include <new>

namespace {

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(CriticalSection::abStorage) &&
                  alignof(CRITICAL_SECTION) <= alignof(CriticalSection),
              "a CriticalSection must hold a CRITICAL_SECTION");

struct ThreadStart {
  ThreadRoutine routine;
  std::intptr_t arg;
};

unsigned __stdcall RunThread(void* pv) {
  ThreadStart start = *static_cast<ThreadStart*>(pv);
  delete static_cast<ThreadStart*>(pv);
  start.routine(start.arg);
  return 0;
}

CRITICAL_SECTION* Section(CriticalSection& cs) {
  return std::launder(reinterpret_cast<CRITICAL_SECTION*>(cs.abStorage));
}

}  // namespace

ThreadHandle StartThread(ThreadRoutine routine, std::intptr_t arg) {
  // _beginthreadex, not _beginthread: its handle stays valid until closed, so it can be
  // waited for even after the thread has ended.
  auto* pStart = new (std::nothrow) ThreadStart{routine, arg};
  if (pStart == nullptr) return 0;
  std::uintptr_t hThread = _beginthreadex(nullptr, 0, RunThread, pStart, 0, nullptr);
  if (hThread == 0) delete pStart;
  return hThread;
}

void EndThread() { _endthreadex(0); }

void WaitForThreads(int n, ThreadHandle* phThreads) {
  HANDLE ahStarted[MAXIMUM_WAIT_OBJECTS];
  DWORD cStarted = 0;
  for (int i = 0; i < n && cStarted < MAXIMUM_WAIT_OBJECTS; ++i) {
    if (phThreads[i] != 0) ahStarted[cStarted++] = reinterpret_cast<HANDLE>(phThreads[i]);
  }
  if (cStarted > 0) WaitForMultipleObjects(cStarted, ahStarted, TRUE, INFINITE);
  for (int i = 0; i < n; ++i) {
    if (phThreads[i] != 0) CloseHandle(reinterpret_cast<HANDLE>(phThreads[i]));
    phThreads[i] = 0;
  }
}

void InitLock(CriticalSection& cs) {
  InitializeCriticalSection(new (cs.abStorage) CRITICAL_SECTION);
}
void EnterLock(CriticalSection& cs) { EnterCriticalSection(Section(cs)); }
void LeaveLock(CriticalSection& cs) { LeaveCriticalSection(Section(cs)); }
void DeleteLock(CriticalSection& cs) { DeleteCriticalSection(Section(cs)); }
