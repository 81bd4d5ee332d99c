#include "platform/time_stamp.h"

#include <cstdio>

namespace platform {

std::string FormatTimeStamp(const std::tm& local, int milliseconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d_%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                milliseconds);
  return text;
}

std::string TimeStampNow() {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local {};
  localtime_r(&now.tv_sec, &local);
  return FormatTimeStamp(local, static_cast<int>(now.tv_nsec / 1000000));
}

}  // namespace platform
