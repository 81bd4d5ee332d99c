/*
 * Builds a fixed-width, zero-padded stamp, so stamps sort as text.
 */
#include "platform/time_stamp.h"

#include <cstdio>

namespace platform {

std::string FormatTimeStamp(const std::tm& local, int milliseconds) {
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 give "202401".
  std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d_%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                milliseconds);
  return text;
}

}  // namespace platform
