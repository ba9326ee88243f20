#include "platform/console.h"

#include <emscripten/em_asm.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/threading.h>

#include <algorithm>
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
#include "platform/clear_screen.h"

namespace {

// Key codes from the page, oldest first; a key that comes as two codes leaves its second here
// for the next wait.
std::mutex mtxKeys;
std::condition_variable cvKeys;
std::deque<int> dqKeys;

// Inline JavaScript names the arguments $0, $1, ...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

// One print on its way to the page: the text, the number of the thread that printed it and the
// time it was printed, so the page can show whose text is where. The text follows the header.
struct PageText {
  PageText* pNext;
  int nThread;
  double tMade;
  std::size_t cch;
};

// When a print is made, in milliseconds since 1970, but finer than the whole milliseconds of
// the date, so that the step view can tell prints a few microseconds apart. Each thread reads
// its own high-resolution clock from its own origin, both of which the browser takes from one
// clock, to some microseconds; the runtime's own clock of a thread is kept in step with the
// main thread's only to a millisecond or so, which put prints out of order by their times.
EM_JS(double, PrintTime, (), { return performance.timeOrigin + performance.now(); });

// The prints the page has not taken yet, oldest first, in the order they were made.
std::mutex mtxPage;
PageText* pFirstText = nullptr;
PageText* pLastText = nullptr;
bool bTakeAsked = false;
double tLastMade = 0;

// On the browser's main thread: hands the page every print made so far, oldest first.
void TakeTexts() {
  PageText* pText = nullptr;
  {
    std::lock_guard<std::mutex> lock(mtxPage);
    pText = pFirstText;
    pFirstText = pLastText = nullptr;
    bTakeAsked = false;
  }
  while (pText != nullptr) {
    PageText* pNext = pText->pNext;
    EM_ASM({ Module.alarmWrite(UTF8ToString($0, $1), $2, $3); },
           reinterpret_cast<const char*>(pText + 1), pText->cch, pText->nThread, pText->tMade);
    std::free(pText);
    pText = pNext;
  }
}

// The terminal lives on the browser's main thread. Each print joins the one queue that every
// thread of the program shares, so prints reach the page whole and in the order they were
// made, and a print costs its thread no wait for the page, as a write to a terminal does not.
// Emscripten's own queue of calls to the main thread holds only 128 and makes a thread wait
// when it is full: one redraw is eight prints, and a burst of redraws would wait for the page
// to finish drawing a frame. So that queue gets one call for every batch instead.
void WriteToPage(const char* pch, std::size_t cch) {
  auto* pText = static_cast<PageText*>(std::malloc(sizeof(PageText) + cch));
  if (pText == nullptr) {
    NoteOutputFailure(ENOMEM);
    return;
  }
  std::memcpy(pText + 1, pch, cch);
  pText->pNext = nullptr;
  pText->nThread = ThreadNumber();
  pText->cch = cch;
  bool bAsk = false;
  {
    std::lock_guard<std::mutex> lock(mtxPage);
    // The threads' clocks can stand some microseconds apart: a print never gets a time before
    // the one it follows, which the lock puts first.
    tLastMade = std::max(tLastMade, PrintTime());
    pText->tMade = tLastMade;
    (pLastText != nullptr ? pLastText->pNext : pFirstText) = pText;
    pLastText = pText;
    bAsk = !bTakeAsked;
    bTakeAsked = true;
  }
  if (bAsk) emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_V, TakeTexts);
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
