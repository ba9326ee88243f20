/*
 * Runs the program's threads and locks on pthreads, keeping the native thread id and mutex inside
 * the program's own handle and lock types. StartThread passes the routine and its argument to
 * RunThread in a heap block, which the new thread frees, or StartThread itself if no thread could
 * be created. InitLock must build the mutex in its storage before the other lock calls use it.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <new>
#include <type_traits>

namespace {

static_assert(std::is_integral_v<pthread_t> && sizeof(pthread_t) <= sizeof(ThreadHandle),
              "a thread handle must hold a pthread_t");
static_assert(sizeof(pthread_mutex_t) <= sizeof(CriticalSection::abStorage) &&
                  alignof(pthread_mutex_t) <= alignof(CriticalSection),
              "a CriticalSection must hold a pthread_mutex_t");

struct ThreadStart {
  ThreadRoutine routine;
  std::intptr_t arg;
};

void* RunThread(void* pv) {
  // Copied out and freed before the routine runs, because a routine that calls EndThread never
  // comes back here.
  ThreadStart start = *static_cast<ThreadStart*>(pv);
  delete static_cast<ThreadStart*>(pv);
  start.routine(start.arg);
  return nullptr;
}

pthread_mutex_t* Mutex(CriticalSection& cs) {
  return std::launder(reinterpret_cast<pthread_mutex_t*>(cs.abStorage));
}

}  // namespace

ThreadHandle StartThread(ThreadRoutine routine, std::intptr_t arg) {
  auto* pStart = new (std::nothrow) ThreadStart{routine, arg};
  if (pStart == nullptr) return 0;
  pthread_t thread{};
  if (pthread_create(&thread, nullptr, RunThread, pStart) != 0) {
    delete pStart;
    return 0;
  }
  return static_cast<ThreadHandle>(thread);
}

void EndThread() { pthread_exit(nullptr); }

void WaitForThreads(int n, ThreadHandle* phThreads) {
  for (int i = 0; i < n; ++i) {
    // A 0 is what StartThread returns on failure and what a finished join leaves below, so a
    // second call on the same array joins nothing twice.
    if (phThreads[i] == 0) continue;
    pthread_join(static_cast<pthread_t>(phThreads[i]), nullptr);
    phThreads[i] = 0;
  }
}

void InitLock(CriticalSection& cs) {
  pthread_mutex_init(new (cs.abStorage) pthread_mutex_t, nullptr);
}
void EnterLock(CriticalSection& cs) { pthread_mutex_lock(Mutex(cs)); }
void LeaveLock(CriticalSection& cs) { pthread_mutex_unlock(Mutex(cs)); }
void DeleteLock(CriticalSection& cs) { pthread_mutex_destroy(Mutex(cs)); }
