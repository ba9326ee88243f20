#include "platform/console.h"

#include <emscripten/em_asm.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "common/failure.h"
#include "common/format.h"
#include "common/thread_glue.h"

namespace {

// The only escape sequences written: cursor home (CSI H), then erase the whole screen (CSI 2J).
constexpr char kClearScreen[] = "\x1b[H\x1b[2J";

// Key codes from the page, oldest first; a key that comes as two codes leaves its second here
// for the next wait.
std::mutex mtxKeys;
std::condition_variable cvKeys;
std::deque<int> dqKeys;

// Inline JavaScript names the arguments $0, $1, ...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

// The terminal lives on the browser's main thread. The text goes into the one queue of calls
// that every thread of the program shares, so prints reach the page whole and in the order
// they were made, and a print costs its thread no wait for the page, as a write to a terminal
// does not. The page frees the copy once it has the text. With the text go the number of the
// thread that printed it and the time it was printed, so the page can show whose text is where.
void WriteToPage(const char* pch, std::size_t cch) {
  auto* pchCopy = static_cast<char*>(std::malloc(cch));
  if (pchCopy == nullptr) {
    NoteOutputFailure(ENOMEM);
    return;
  }
  std::memcpy(pchCopy, pch, cch);
  MAIN_THREAD_ASYNC_EM_ASM(
      {
        Module.alarmWrite(UTF8ToString($0, $1), $2, $3);
        _free($0);
      },
      pchCopy, cch, ThreadNumber(), emscripten_date_now());
}

}  // namespace

// Called by the page, on the browser's main thread, for every code of a key pressed.
extern "C" EMSCRIPTEN_KEEPALIVE void AlarmKey(int nCode) {
  {
    std::lock_guard<std::mutex> lock(mtxKeys);
    dqKeys.push_back(nCode);
  }
  cvKeys.notify_one();
}

void Print(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatAndWrite(WriteToPage, pszFormat, args);
  va_end(args);
}

void ClearScreen() { WriteToPage(kClearScreen, sizeof kClearScreen - 1); }

void WaitKey() {
  std::unique_lock<std::mutex> lock(mtxKeys);
  cvKeys.wait(lock, [] { return !dqKeys.empty(); });
  dqKeys.pop_front();
}

// The line goes to the page's error output, the browser's console.
int ReportFailures() {
  std::string sLine = FailureLine("alarms", "kein Speicher für den Text");
  if (sLine.empty()) return 0;
  std::fputs(sLine.c_str(), stderr);
  return 1;
}
