#pragma once

#include <cstdint>

// Calendar time in whole seconds since 1970-01-01 00:00:00 UTC, read precisely enough that
// the count turns at the true second boundary.
std::int64_t ReadCalendarTime();

// Lets another thread that is ready run first. Polling the clock without pause, a thread calls
// it between readings so that on a machine with fewer processors than pollers the one whose
// second has come is not kept waiting for a time slice. On POSIX (sched_yield) and Windows
// (SwitchToThread) it returns at once when no other thread is ready; in the browser, where a
// worker cannot hand over its turn, it waits 0.5 ms every time.
void YieldProcessorTurn();
