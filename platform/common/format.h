#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/console.h"

// Formats like vprintf and hands the whole text to pfnWrite in one call, however long it is.
// Every console uses it, the tests' fake included, so all of them print the same text.
void FormatAndWrite(void (*pfnWrite)(const char* pch, std::size_t cch), const char* pszFormat,
                    va_list args) PLATFORM_PRINTF(2, 0);
