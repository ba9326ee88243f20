#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <mutex>

#include "common/format.h"
#include "posix/keys.h"

namespace {

// The only escape sequences written: cursor home (CSI H), then erase the whole screen (CSI 2J).
constexpr char kClearScreen[] = "\x1b[H\x1b[2J";
// After the last key, or a signal that ends the program, the shell's next output gets a line
// of its own, as the Windows command interpreter starts one before its prompt.
constexpr char kFreshLine[] = "\r\n";
// How long a signal's fresh line waits for a terminal that takes no output (stopped by Ctrl-S,
// a frozen emulator) before the program ends without it.
constexpr int kFreshLineWaitMs = 200;

// Every signal whose default action ends the process, as far as this system has them (the
// real-time ones below too). Ctrl-Z (SIGTSTP) is caught apart, SIGPIPE ignored.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

#ifdef SIGRTMIN
int FirstRealtimeSignal() { return SIGRTMIN; }
int LastRealtimeSignal() { return SIGRTMAX; }
#else
int FirstRealtimeSignal() { return 1; }
int LastRealtimeSignal() { return 0; }
#endif

std::once_flag onceConsole;
std::mutex mtxOutput;
bool bOutputIsTerminal = false;
bool bInputIsTerminal = false;
bool bCatchStop = false;

// Terminal modes as found at start, and whether ours should be in force. Both are read by the
// signal handlers, so they are written only before the handlers are installed or as
// sig_atomic_t.
termios tmSaved;
termios tmKeys;
volatile sig_atomic_t bKeyMode = 0;
volatile sig_atomic_t bKeyModeApplied = 0;
// Whether the last write ended in a line feed, which output processing turns into CR LF: the
// cursor then stands at the start of an empty line, and a fresh line would leave a blank one.
// Written by whichever thread prints and read by a handler on any thread, so an atomic, which
// a handler may use while it is lock-free.
std::atomic<bool> bAtLineStart = true;
static_assert(std::atomic<bool>::is_always_lock_free);

// Codes of the last key that no wait has taken yet: the second one of an escape sequence.
int nCodesQueued = 0;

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
    bAtLineStart = pch[-1] == '\n';
  }
}

void EndConsole() {
  if (bOutputIsTerminal && !bAtLineStart) WriteAll(kFreshLine, sizeof kFreshLine - 1);
  bKeyMode = 0;
  RestoreTerminal();
}

// The fresh line of a signal that ends the program. A handler may take no lock, so this one
// writes past the output lock: a terminal takes one write at a time, so the line comes after a
// print that another thread is in the middle of; but a redraw is several prints, and one that
// the signal cuts short stays cut.
void WriteFreshLineNow() {
  if (!bOutputIsTerminal || bAtLineStart) return;
  pollfd pfd = {STDOUT_FILENO, POLLOUT, 0};
  if (poll(&pfd, 1, kFreshLineWaitMs) == 1 && (pfd.revents & POLLOUT) != 0) {
    if (write(STDOUT_FILENO, kFreshLine, sizeof kFreshLine - 1) > 0) bAtLineStart = true;
  }
}

void SetHandler(int nSignal, void (*pfnHandler)(int)) {
  struct sigaction sa = {};
  sa.sa_handler = pfnHandler;
  sigemptyset(&sa.sa_mask);
  sigaction(nSignal, &sa, nullptr);
}

// Leaves the terminal as found, then lets the signal take its default course once this
// handler returns: the process ends of it, so the shell sees the true cause, its next output on
// a line of its own; or (Ctrl-Z) it stops until OnContinue, and the status line goes on.
void OnSignal(int nSignal) {
  int nErrno = errno;
  RestoreTerminal();
  if (nSignal != SIGTSTP) WriteFreshLineNow();
  SetHandler(nSignal, SIG_DFL);
  raise(nSignal);
  errno = nErrno;
}

// fg: the key mode comes back, and so does the handler for the next Ctrl-Z.
void OnContinue(int) {
  int nErrno = errno;
  if (bCatchStop) SetHandler(SIGTSTP, OnSignal);
  ApplyKeyMode();
  errno = nErrno;
}

// A signal ignored when the program started (nohup, trap '' HUP) stays ignored.
bool Catch(int nSignal, void (*pfnHandler)(int)) {
  struct sigaction saFound = {};
  if (sigaction(nSignal, nullptr, &saFound) != 0 || saFound.sa_handler == SIG_IGN) return false;
  SetHandler(nSignal, pfnHandler);
  return true;
}

void InitConsole() {
  bOutputIsTerminal = isatty(STDOUT_FILENO) != 0;
  std::atexit(EndConsole);

  // A reader that went away must not kill the alarms: writes then just fail.
  SetHandler(SIGPIPE, SIG_IGN);

  bInputIsTerminal = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &tmSaved) == 0;
  if (bInputIsTerminal) {
    tmKeys = tmSaved;
    // Keys arrive one byte at a time, without Enter and without echo, for the whole run, so
    // keys typed while the alarms run stay queued unseen. Signals (Ctrl-C, Ctrl-Z) and output
    // processing stay as they are.
    tmKeys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    tmKeys.c_cc[VMIN] = 1;
    tmKeys.c_cc[VTIME] = 0;
    bKeyMode = 1;
  }
  // With neither end on a terminal, a signal has nothing to put right.
  if (!bInputIsTerminal && !bOutputIsTerminal) return;

  for (int nSignal : kEndingSignals) Catch(nSignal, OnSignal);
  for (int nSignal = FirstRealtimeSignal(); nSignal <= LastRealtimeSignal(); ++nSignal) {
    Catch(nSignal, OnSignal);
  }
  if (!bInputIsTerminal) return;
  bCatchStop = Catch(SIGTSTP, OnSignal);
  Catch(SIGCONT, OnContinue);
  ApplyKeyMode();
}

void EnsureConsole() { std::call_once(onceConsole, InitConsole); }

// One byte of input, waiting at most msWait milliseconds (no limit if negative).
int ReadInputByte(void*, int msWait) {
  if (msWait >= 0) {
    pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    int nReady = 0;
    while ((nReady = poll(&pfd, 1, msWait)) < 0 && errno == EINTR) {
    }
    if (nReady <= 0) return kNoByte;
  }
  unsigned char by = 0;
  ssize_t cb = 0;
  while ((cb = read(STDIN_FILENO, &by, 1)) < 0 && errno == EINTR) {
  }
  return cb == 1 ? by : kEndOfInput;
}

KeyInput kiTerminal = {ReadInputByte, nullptr};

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
  if (nCodesQueued > 0) {
    --nCodesQueued;
    return;
  }
  // A file or pipe holds no keys to put together: each wait takes one byte, as many as it
  // needs and no more, and the end of the input ends every wait.
  if (!bInputIsTerminal) {
    ReadInputByte(nullptr, -1);
    return;
  }
  nCodesQueued = ReadKey(kiTerminal).nCodes - 1;
}
