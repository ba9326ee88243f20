// Threads and the lock on POSIX threads, for every platform that has them.
#include <pthread.h>

#include "common/thread_glue.h"

namespace {

// pthread_t may be an integer, a pointer or a structure: it is only ever copied.
void* ThreadEntry(void* pv) {
  RunThreadStart(static_cast<ThreadStart*>(pv));
  return nullptr;
}

}  // namespace

bool StartNativeThread(ThreadStart* pStart, ThreadHandle& hThread) {
  return pthread_create(NewNativeIn<pthread_t>(hThread), nullptr, ThreadEntry, pStart) == 0;
}

void JoinNativeThread(ThreadHandle& hThread) {
  pthread_join(*NativeIn<pthread_t>(hThread), nullptr);
}

void InitLock(CriticalSection& cs) {
  pthread_mutex_init(NewNativeIn<pthread_mutex_t>(cs), nullptr);
}
void EnterLock(CriticalSection& cs) { pthread_mutex_lock(NativeIn<pthread_mutex_t>(cs)); }
void LeaveLock(CriticalSection& cs) { pthread_mutex_unlock(NativeIn<pthread_mutex_t>(cs)); }
void DeleteLock(CriticalSection& cs) { pthread_mutex_destroy(NativeIn<pthread_mutex_t>(cs)); }
