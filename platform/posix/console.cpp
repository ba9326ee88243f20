#include "platform/console.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <mutex>

#include "common/format.h"

namespace {

// The only escape sequences written: cursor home (CSI H), then erase the whole screen (CSI 2J).
constexpr char kClearScreen[] = "\x1b[H\x1b[2J";

std::once_flag onceConsole;
std::mutex mtxOutput;
bool bOutputIsTerminal = false;

// Terminal modes as found at start, and whether ours should be in force. Both are read by the
// signal handlers, so they are written only before the handlers are installed or as
// sig_atomic_t.
termios tmSaved;
termios tmKeys;
volatile sig_atomic_t bKeyMode = 0;
volatile sig_atomic_t bKeyModeApplied = 0;

void ApplyKeyMode() {
  if (bKeyMode && !bKeyModeApplied) {
    tcsetattr(STDIN_FILENO, TCSANOW, &tmKeys);
    bKeyModeApplied = 1;
  }
}

// Idempotent and async-signal-safe: any way out may call it, more than once.
void RestoreTerminal() {
  if (bKeyModeApplied) {
    tcsetattr(STDIN_FILENO, TCSANOW, &tmSaved);
    bKeyModeApplied = 0;
  }
}

void RestoreAtExit() {
  bKeyMode = 0;
  RestoreTerminal();
}

void SetHandler(int nSignal, void (*pfnHandler)(int)) {
  struct sigaction sa = {};
  sa.sa_handler = pfnHandler;
  sigemptyset(&sa.sa_mask);
  sigaction(nSignal, &sa, nullptr);
}

// Leaves the terminal as found, then dies of the same signal so the exit status tells why.
void OnFatalSignal(int nSignal) {
  RestoreTerminal();
  SetHandler(nSignal, SIG_DFL);
  raise(nSignal);
}

// Ctrl-Z: the shell gets its terminal back as it was; the stop itself is the default action,
// delivered as soon as this handler returns.
void OnStop(int nSignal) {
  RestoreTerminal();
  SetHandler(nSignal, SIG_DFL);
  raise(nSignal);
}

// fg: the key mode comes back, and so does the handler for the next Ctrl-Z.
void OnContinue(int) {
  SetHandler(SIGTSTP, OnStop);
  ApplyKeyMode();
}

void InitConsole() {
  bOutputIsTerminal = isatty(STDOUT_FILENO) != 0;

  // A reader that went away must not kill the alarms: writes then just fail.
  SetHandler(SIGPIPE, SIG_IGN);

  if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &tmSaved) != 0) return;
  tmKeys = tmSaved;
  // Keys arrive one byte at a time, without Enter and without echo, for the whole run, so keys
  // typed while the alarms run stay queued unseen. Signals (Ctrl-C, Ctrl-Z) and output
  // processing stay as they are.
  tmKeys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  tmKeys.c_cc[VMIN] = 1;
  tmKeys.c_cc[VTIME] = 0;
  bKeyMode = 1;

  std::atexit(RestoreAtExit);
  for (int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) SetHandler(nSignal, OnFatalSignal);
  SetHandler(SIGTSTP, OnStop);
  SetHandler(SIGCONT, OnContinue);
  ApplyKeyMode();
}

void EnsureConsole() { std::call_once(onceConsole, InitConsole); }

// One print is one piece of output: writes are serialised and short writes resumed.
void WriteAll(const char* pch, std::size_t cb) {
  std::lock_guard<std::mutex> lock(mtxOutput);
  while (cb > 0) {
    ssize_t cbWritten = write(STDOUT_FILENO, pch, cb);
    if (cbWritten < 0) {
      if (errno == EINTR) continue;
      return;
    }
    pch += cbWritten;
    cb -= static_cast<std::size_t>(cbWritten);
  }
}

}  // namespace

void Print(const char* pszFormat, ...) {
  EnsureConsole();
  va_list args;
  va_start(args, pszFormat);
  FormatAndWrite(WriteAll, pszFormat, args);
  va_end(args);
}

void ClearScreen() {
  EnsureConsole();
  if (bOutputIsTerminal) WriteAll(kClearScreen, sizeof kClearScreen - 1);
}

void WaitKey() {
  EnsureConsole();
  unsigned char bKey = 0;
  while (read(STDIN_FILENO, &bKey, 1) < 0 && errno == EINTR) {
  }
}
