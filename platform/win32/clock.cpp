#include "platform/clock.h"

#include <windows.h>

namespace {

using GetTimeFn = VOID(WINAPI*)(LPFILETIME);

// The precise call (Windows 8 and later) turns the second on time; the plain one may lag by a
// timer tick.
GetTimeFn FindSystemTimeCall() {
  HMODULE hKernel = GetModuleHandleA("kernel32.dll");
  FARPROC pfn = hKernel ? GetProcAddress(hKernel, "GetSystemTimePreciseAsFileTime") : nullptr;
  return pfn ? reinterpret_cast<GetTimeFn>(reinterpret_cast<void*>(pfn)) : GetSystemTimeAsFileTime;
}

}  // namespace

std::int64_t ReadCalendarTime() {
  static const GetTimeFn pfnGetTime = FindSystemTimeCall();
  FILETIME ft;
  pfnGetTime(&ft);
  // 100-nanosecond steps since 1601-01-01, to seconds since 1970-01-01.
  const std::int64_t kUnixEpoch = 116444736000000000;
  std::int64_t nTicks = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (nTicks - kUnixEpoch) / 10000000;
}

void YieldProcessorTurn() { SwitchToThread(); }
