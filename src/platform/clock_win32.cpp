#include "platform/time_stamp.h"

#include <windows.h>

namespace platform {

std::string TimeStampNow() {
  SYSTEMTIME now {};
  GetLocalTime(&now);
  std::tm local {};
  local.tm_year = now.wYear - 1900;
  local.tm_mon = now.wMonth - 1;
  local.tm_mday = now.wDay;
  local.tm_hour = now.wHour;
  local.tm_min = now.wMinute;
  local.tm_sec = now.wSecond;
  return FormatTimeStamp(local, now.wMilliseconds);
}

}  // namespace platform
