/*
 * Reads the realtime clock and formats it as local time, nanoseconds cut to whole milliseconds.
 */
#include "platform/time_stamp.h"

#include <time.h>

namespace platform {

std::string TimeStampNow() {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local {};
  localtime_r(&now.tv_sec, &local);
  return FormatTimeStamp(local, static_cast<int>(now.tv_nsec / 1000000));
}

}  // namespace platform
