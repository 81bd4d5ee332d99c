#include "text/time_stamp.h"

#include <cstdio>

namespace text {

std::string FormatTimeStamp(const LocalTime& time) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d_%03d", time.year, time.month, time.day,
                time.hour, time.minute, time.second, time.millisecond);
  return stamp;
}

}  // namespace text
