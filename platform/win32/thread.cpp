// Threads and the lock on the Windows kernel; the rest is platform/common/thread_glue.cpp.
#include <process.h>
#include <windows.h>

#include "common/thread_glue.h"

namespace {

unsigned __stdcall ThreadEntry(void* pv) {
  RunThreadStart(static_cast<ThreadStart*>(pv));
  return 0;
}

}  // namespace

bool StartNativeThread(ThreadStart* pStart, ThreadHandle& hThread) {
  // _beginthreadex, not _beginthread: its handle stays valid until closed, so it can be waited
  // for even after the thread has ended.
  HANDLE* phNative = NewNativeIn<HANDLE>(hThread);
  *phNative = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadEntry, pStart, 0, nullptr));
  return *phNative != nullptr;
}

void JoinNativeThread(ThreadHandle& hThread) {
  HANDLE hNative = *NativeIn<HANDLE>(hThread);
  WaitForSingleObject(hNative, INFINITE);
  CloseHandle(hNative);
}

void InitLock(CriticalSection& cs) { InitializeCriticalSection(NewNativeIn<CRITICAL_SECTION>(cs)); }
void EnterLock(CriticalSection& cs) { EnterCriticalSection(NativeIn<CRITICAL_SECTION>(cs)); }
void LeaveLock(CriticalSection& cs) { LeaveCriticalSection(NativeIn<CRITICAL_SECTION>(cs)); }
void DeleteLock(CriticalSection& cs) { DeleteCriticalSection(NativeIn<CRITICAL_SECTION>(cs)); }
