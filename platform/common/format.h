#pragma once

#include <cstdarg>
#include <cstddef>

// Formats like vprintf and hands the whole text to pfnWrite in one call, however long it is.
void FormatAndWrite(void (*pfnWrite)(const char* pch, std::size_t cch), const char* pszFormat,
                    va_list args);
