#include "format.h"

#include <cstdio>
#include <vector>

void FormatAndWrite(void (*pfnWrite)(const char* pch, std::size_t cch), const char* pszFormat,
                    va_list args) {
  // Status lines fit on the stack; anything longer is formatted a second time into the heap.
  char achText[512];
  va_list argsAgain;
  va_copy(argsAgain, args);
  int cch = std::vsnprintf(achText, sizeof achText, pszFormat, args);
  if (cch >= 0 && static_cast<std::size_t>(cch) < sizeof achText) {
    pfnWrite(achText, static_cast<std::size_t>(cch));
  } else if (cch >= 0) {
    std::vector<char> vText(static_cast<std::size_t>(cch) + 1);
    std::vsnprintf(vText.data(), vText.size(), pszFormat, argsAgain);
    pfnWrite(vText.data(), static_cast<std::size_t>(cch));
  }
  va_end(argsAgain);
}
