#include "platform/clock.h"

#include <windows.h>

namespace platform {

text::LocalTime LocalTimeNow() {
  SYSTEMTIME now {};
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

}  // namespace platform
