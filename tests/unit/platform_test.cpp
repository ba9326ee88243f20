// The real platform's thread glue and formatting, which every platform and the fake share.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "common/format.h"
#include "platform/thread.h"

namespace {

std::atomic<int> nEnded{0};
std::atomic<int> nPastEnd{0};
std::atomic<bool> bLateGo{false};
std::atomic<bool> bEarlyJoined{false};
ThreadHandle ahEarly[4];

// Called through a pointer the compiler cannot see through, so that the code after the call is
// really there and would run if EndThread came back.
void (*volatile pfnEndThread)() = EndThread;

void EndFromDeepInside(int nDepth) {
  if (nDepth > 0) {
    EndFromDeepInside(nDepth - 1);
  } else {
    nEnded.fetch_add(1);
    pfnEndThread();
  }
  nPastEnd.fetch_add(1);
}

// Four end at once; the fifth only a while after the releaser lets it go.
void Ender(std::intptr_t arg) {
  if (arg == 4) {
    while (!bLateGo.load()) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EndFromDeepInside(static_cast<int>(arg) + 3);
  nPastEnd.fetch_add(1);
}

// Waits for the four early threads from a thread of its own, which shows they are gone while
// the fifth still runs, then lets the fifth go.
void Releaser(std::intptr_t) {
  WaitForThreads(4, ahEarly);
  bEarlyJoined = nEnded.load() == 4;
  bLateGo = true;
}

TEST(ThreadGlueTest, EndThreadEndsTheThreadAtOnceAndTheWaitWaitsForAll) {
  for (int i = 0; i < 4; ++i) ahEarly[i] = StartThread(Ender, i);
  // Checked before the releaser exists: its wait releases these handles.
  for (const ThreadHandle& h : ahEarly) ASSERT_TRUE(h.bToWaitFor);
  ThreadHandle ahLate[2] = {StartThread(Ender, 4), StartThread(Releaser, 0)};
  for (const ThreadHandle& h : ahLate) ASSERT_TRUE(h.bToWaitFor);

  WaitForThreads(2, ahLate);
  EXPECT_TRUE(bEarlyJoined.load()) << "the threads that called EndThread did not end first";
  EXPECT_EQ(nEnded.load(), 5) << "the wait returned before the last thread had ended";
  EXPECT_EQ(nPastEnd.load(), 0) << "EndThread returned to its caller";
  EXPECT_FALSE(ahLate[0].bToWaitFor || ahLate[1].bToWaitFor) << "the wait releases the handles";
}

std::atomic<int> nRan{0};
void CountAndEnd(std::intptr_t) {
  nRan.fetch_add(1);
  EndThread();
}

// A start record goes back to the pool once its thread runs, so threads started one batch after
// another never run out of them.
TEST(ThreadGlueTest, StartsNeverRunOutWhenThreadsComeAndGo) {
  constexpr int kBatch = 8;
  constexpr int kBatches = 25;
  for (int nBatch = 0; nBatch < kBatches; ++nBatch) {
    ThreadHandle ahThreads[kBatch];
    for (ThreadHandle& h : ahThreads) h = StartThread(CountAndEnd, 0);
    for (const ThreadHandle& h : ahThreads) ASSERT_TRUE(h.bToWaitFor) << "in batch " << nBatch;
    WaitForThreads(kBatch, ahThreads);
  }
  EXPECT_EQ(nRan.load(), kBatch * kBatches);
}

std::string sWritten;
int nWrites = 0;
void Collect(const char* pch, std::size_t cch) {
  sWritten.append(pch, cch);
  ++nWrites;
}

void Format(const char* pszFormat, ...) PLATFORM_PRINTF(1, 2);
void Format(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatAndWrite(Collect, pszFormat, args);
  va_end(args);
}

TEST(FormatTest, ALongTextArrivesWholeInOneWrite) {
  const std::string sLong(3000, 'x');
  Format("<%s|%2000d>", sLong.c_str(), 7);
  EXPECT_EQ(nWrites, 1);
  EXPECT_EQ(sWritten, "<" + sLong + "|" + std::string(1999, ' ') + "7>");
}

}  // namespace
