#pragma once

// A platform for tests: a clock the test drives, a console that records instead of drawing,
// and threads and a lock that keep a log of their lives.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class EventKind { kPrint, kClear, kKey };

struct ConsoleEvent {
  EventKind kind;
  std::string sText;      // what a print printed
  std::intptr_t nThread;  // argument of the fake thread that made it, -1 for the main thread
};

// Thrown from a console hook to end the countdown that is printing; its fake thread catches it.
struct StopCountdown {};

// Forgets every event, log entry, hook and injected fault; the clock reads 0.
void FakeReset();

// The calendar clock: called on every reading, from whichever thread reads.
void FakeSetClock(std::function<std::int64_t()> fnNewClock);

// Called after each console event has been recorded, on the thread that caused it, with no
// lock of the fake held: it may block that thread or throw StopCountdown.
void FakeSetConsoleHook(std::function<void(const ConsoleEvent&)> fnNewHook);

std::vector<ConsoleEvent> FakeEvents();
std::size_t FakeEventCount();

// The nth StartThread from now on (0 = the next) fails; -1 lets every start succeed.
void FakeFailThreadStart(int nth);

// "init", "start N", "end N", "delete" and "report LINE" (ReportFailures' line, when it has
// one), in the order they happened.
std::vector<std::string> FakeLifeLog();
int FakeLiveThreads();
bool FakeThreadEnded(std::intptr_t nThread);  // for arguments 0 to 15
int FakeLockWaiters();  // threads inside EnterLock that do not hold the lock yet
// Uses of the lock while it did not exist, deleting it while held or with waiters.
int FakeLockMisuses();

// The argument of the calling fake thread, -1 on the main thread.
std::intptr_t FakeCurrentThread();
