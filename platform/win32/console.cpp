#include "platform/console.h"

#include <conio.h>
#include <windows.h>

#include <cstdarg>
#include <vector>

#include "common/format.h"

namespace {

// One print is one WriteFile, taken in turn by the threads.
SRWLOCK srwOutput = SRWLOCK_INIT;

void WriteAll(const char* pch, DWORD cb) {
  HANDLE hOut = GetStdHandle(STD_OUTPUT_HANDLE);
  AcquireSRWLockExclusive(&srwOutput);
  while (cb > 0) {
    DWORD cbWritten = 0;
    if (!WriteFile(hOut, pch, cb, &cbWritten, nullptr) || cbWritten == 0) break;
    pch += cbWritten;
    cb -= cbWritten;
  }
  ReleaseSRWLockExclusive(&srwOutput);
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
