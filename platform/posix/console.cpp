#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "common/failure.h"
#include "common/format.h"
#include "platform/clear_screen.h"
#include "posix/keys.h"

namespace {

// After the last key, or a signal that ends the program, the shell's next output gets a line
// of its own, as the Windows command interpreter starts one before its prompt.
constexpr char kFreshLine[] = "\r\n";
// How long a signal's fresh line waits for a terminal that takes no output (stopped by Ctrl-S,
// a frozen emulator) before the program ends without it.
constexpr int kFreshLineWaitMs = 200;
// At the end, input that keeps coming (the rest of a paste the terminal is still sending) is
// dropped until it rests this long, but for no longer than the second limit in all.
constexpr int kInputRestMs = 100;
constexpr auto kDiscardLimit = std::chrono::seconds(1);

// Every signal whose default action ends the process, as far as this system has them (the
// real-time ones below too). Ctrl-Z (SIGTSTP) is caught apart.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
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

// Terminal modes as found at start, and whether ours should be in force and may be. The
// handlers read them on whichever thread a signal lands, so the modes are written only before
// the handlers are installed, and the flags are atomics, which a handler may use while they are
// lock-free.
termios tmSaved;
termios tmKeys;
std::atomic<bool> bKeyMode = false;
std::atomic<bool> bKeyModeApplied = false;
// Whether the last write ended in a line feed, which output processing turns into CR LF: the
// cursor then stands at the start of an empty line, and a fresh line would leave a blank one.
// Written by whichever thread prints and read by a handler on any thread, so an atomic, which
// a handler may use while it is lock-free.
std::atomic<bool> bAtLineStart = true;
static_assert(std::atomic<bool>::is_always_lock_free);

// Codes of the last key that no wait has taken yet: the second one of an escape sequence.
int nCodesQueued = 0;

// The flag goes up before the mode changes and down only after it is undone, so a signal at
// any point between finds it up and restores.
void ApplyKeyMode() {
  if (bKeyMode && !bKeyModeApplied.exchange(true)) tcsetattr(STDIN_FILENO, TCSANOW, &tmKeys);
}

// Idempotent and async-signal-safe: any way out may call it, more than once. Keys typed but not
// read were typed blind, without echo: they are dropped, not handed to the shell. (tcflush, not
// TCSAFLUSH, which first waits for the output to drain, and a terminal stopped by Ctrl-S never
// would.)
void RestoreTerminal() {
  if (bKeyModeApplied) {
    tcflush(STDIN_FILENO, TCIFLUSH);
    tcsetattr(STDIN_FILENO, TCSANOW, &tmSaved);
    bKeyModeApplied = false;
  }
}

// Waits until fd can take the event: a non-blocking descriptor's EAGAIN is a wait, not a loss.
bool AwaitReady(int fd, short nEvent) {
  pollfd pfd = {fd, nEvent, 0};
  int nReady = 0;
  while ((nReady = poll(&pfd, 1, -1)) < 0 && errno == EINTR) {
  }
  return nReady == 1;
}

// One print is one piece of output: writes are serialised and short writes resumed. A write
// that fails is noted and the run goes on; a closed pipe ends it by SIGPIPE first.
void WriteAll(const char* pch, std::size_t cb) {
  std::lock_guard<std::mutex> lock(mtxOutput);
  while (cb > 0) {
    ssize_t cbWritten = write(STDOUT_FILENO, pch, cb);
    if (cbWritten < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && AwaitReady(STDOUT_FILENO, POLLOUT)) continue;
      NoteOutputFailure(errno);
      return;
    }
    pch += cbWritten;
    cb -= static_cast<std::size_t>(cbWritten);
    bAtLineStart = pch[-1] == '\n';
  }
}

// At the normal end, before the terminal is restored, which drops whatever has arrived: input
// still coming is read and dropped as well, so that the rest of a paste does not reach the
// shell either. Nothing pending, no wait.
void DiscardArrivingInput() {
  pollfd pfd = {STDIN_FILENO, POLLIN, 0};
  if (poll(&pfd, 1, 0) != 1) return;
  const auto tGiveUp = std::chrono::steady_clock::now() + kDiscardLimit;
  char achDropped[4096];
  while (std::chrono::steady_clock::now() < tGiveUp && poll(&pfd, 1, kInputRestMs) == 1 &&
         (pfd.revents & POLLIN) != 0) {
    ssize_t cb = read(STDIN_FILENO, achDropped, sizeof achDropped);
    if (cb == 0 || (cb < 0 && errno != EINTR && errno != EAGAIN)) break;  // the terminal has gone
  }
}

void EndConsole() {
  if (bOutputIsTerminal && !bAtLineStart) WriteAll(kFreshLine, sizeof kFreshLine - 1);
  bKeyMode = false;
  if (bKeyModeApplied) DiscardArrivingInput();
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

  bInputIsTerminal = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &tmSaved) == 0;
  if (bInputIsTerminal) {
    tmKeys = tmSaved;
    // Keys arrive one byte at a time, without Enter and without echo, for the whole run, so
    // keys typed while the alarms run stay queued unseen. Signals (Ctrl-C, Ctrl-Z) and output
    // processing stay as they are.
    tmKeys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    tmKeys.c_cc[VMIN] = 1;
    tmKeys.c_cc[VTIME] = 0;
    bKeyMode = true;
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

// One byte of input, waiting at most msWait milliseconds (no limit if negative). A
// non-blocking input without a byte yet is waited on, not taken for the end.
int ReadInputByte(void*, int msWait) {
  for (;;) {
    if (msWait >= 0) {
      pollfd pfd = {STDIN_FILENO, POLLIN, 0};
      int nReady = 0;
      while ((nReady = poll(&pfd, 1, msWait)) < 0 && errno == EINTR) {
      }
      if (nReady <= 0) return kNoByte;
    }
    unsigned char by = 0;
    ssize_t cb = read(STDIN_FILENO, &by, 1);
    if (cb == 1) return by;
    if (cb < 0 && errno == EINTR) continue;
    if (cb < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (msWait >= 0 || AwaitReady(STDIN_FILENO, POLLIN)) continue;
    }
    return kEndOfInput;
  }
}

// Why a write failed, in the words of the error line.
std::string OutputReason(int nErrno) {
  switch (nErrno) {
    case ENOSPC:
      return "kein Speicherplatz mehr auf dem Gerät";
    case EDQUOT:
      return "Speicherkontingent überschritten";
    case EFBIG:
      return "Datei zu groß";
    case EIO:
      return "Ein-/Ausgabefehler";
    case EBADF:
      return "die Ausgabe ist nicht geöffnet";
    case EPIPE:
      return "die Pipe hat keinen Leser mehr";
    default:
      return "Fehlernummer " + std::to_string(nErrno);
  }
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

int ReportFailures() {
  std::string sLine =
      FailureLine(program_invocation_short_name, OutputReason(OutputFailureCode()).c_str());
  if (sLine.empty()) return 0;
  // On a line of its own, as the shell's prompt would be.
  if (bOutputIsTerminal && !bAtLineStart) WriteAll(kFreshLine, sizeof kFreshLine - 1);
  std::fputs(sLine.c_str(), stderr);
  return 1;
}
