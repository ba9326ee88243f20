#include "platform/console.h"

#include <conio.h>
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/format.h"

namespace {

// One print is one WriteFile, taken in turn by the threads.
SRWLOCK srwOutput = SRWLOCK_INIT;

void WriteAll(const char* pch, DWORD cb) {
  HANDLE hOut = GetStdHandle(STD_OUTPUT_HANDLE);
  AcquireSRWLockExclusive(&srwOutput);
  while (cb > 0) {
    DWORD cbWritten = 0;
    if (!WriteFile(hOut, pch, cb, &cbWritten, nullptr)) {
      NoteOutputFailure(static_cast<int>(GetLastError()));
      break;
    }
    if (cbWritten == 0) break;
    pch += cbWritten;
    cb -= cbWritten;
  }
  ReleaseSRWLockExclusive(&srwOutput);
}

// Keys typed but not read were typed unseen, during the alarms or after the last key: the
// command interpreter must not get them, whichever way the program ends.
void DiscardKeys() { FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE)); }

BOOL WINAPI OnConsoleEnd(DWORD) {
  DiscardKeys();
  return FALSE;  // then the default: the program ends
}

const bool bDiscardAtEnd = [] {
  std::atexit(DiscardKeys);
  SetConsoleCtrlHandler(OnConsoleEnd, TRUE);
  return true;
}();

// The program's file name without folder and extension, for the error line.
std::string ProgramName() {
  char achPath[MAX_PATH];
  DWORD cch = GetModuleFileNameA(nullptr, achPath, MAX_PATH);
  std::string sName(achPath, cch < MAX_PATH ? cch : 0);
  sName.erase(0, sName.find_last_of("\\/") + 1);
  if (std::size_t nDot = sName.rfind('.'); nDot != std::string::npos) sName.erase(nDot);
  return sName;
}

// As the run-time's text mode does: a line feed goes out as CR LF.
void PrintText(const char* pszText, std::size_t cch) {
  std::vector<char> vOut;
  vOut.reserve(cch * 2);
  for (std::size_t i = 0; i < cch; ++i) {
    if (pszText[i] == '\n') vOut.push_back('\r');
    vOut.push_back(pszText[i]);
  }
  WriteAll(vOut.data(), static_cast<DWORD>(vOut.size()));
}

}  // namespace

void Print(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatAndWrite(PrintText, pszFormat, args);
  va_end(args);
}

void ClearScreen() {
  // Blank the whole screen buffer and home the cursor; an output that is no console fails the
  // first call and receives nothing.
  HANDLE hOut = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO csbi;
  if (!GetConsoleScreenBufferInfo(hOut, &csbi)) return;
  DWORD nCells = static_cast<DWORD>(csbi.dwSize.X) * static_cast<DWORD>(csbi.dwSize.Y);
  COORD home = {0, 0};
  DWORD nDone = 0;
  AcquireSRWLockExclusive(&srwOutput);
  FillConsoleOutputCharacterA(hOut, ' ', nCells, home, &nDone);
  FillConsoleOutputAttribute(hOut, csbi.wAttributes, nCells, home, &nDone);
  SetConsoleCursorPosition(hOut, home);
  ReleaseSRWLockExclusive(&srwOutput);
}

void WaitKey() { _getch(); }

// Why a write failed, in the words of the error line: ASCII only, which every code page of
// the console shows alike.
std::string OutputReason(int nCode) {
  switch (nCode) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "kein Platz mehr frei";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return "die Pipe hat keinen Leser mehr";
    default:
      return "Windows-Fehlercode " + std::to_string(nCode);
  }
}

int ReportFailures() {
  std::string sLine = FailureLine(ProgramName().c_str(), OutputReason(OutputFailureCode()).c_str());
  if (sLine.empty()) return 0;
  // On a line of its own: the closing prompt leaves the cursor inside its line.
  CONSOLE_SCREEN_BUFFER_INFO csbi;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &csbi) &&
      csbi.dwCursorPosition.X != 0) {
    WriteAll("\r\n", 2);
  }
  std::fputs(sLine.c_str(), stderr);
  return 1;
}
