/*
 * Reads the system clock twice over: as local calendar fields, and as UTC nanoseconds since 1970.
 */
#include "platform/clock.h"

#include <windows.h>

namespace platform {

text::LocalTime LocalTimeNow() {
  SYSTEMTIME now {};
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

int64_t UtcNowNanoseconds() {
  FILETIME now {};
  GetSystemTimeAsFileTime(&now);
  // FILETIME counts 100 ns from 1601-01-01, 11644473600 s before 1970.
  const uint64_t ticks = (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  // One second past 1970, the difference is 10000000 ticks, giving 1000000000 ns.
  return (static_cast<int64_t>(ticks) - INT64_C(116444736000000000)) * 100;
}

}  // namespace platform
