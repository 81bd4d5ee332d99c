// The time stamp that names a run's output files.
#pragma once

#include <ctime>
#include <string>

namespace platform {

/// "yyyymmdd_hhnnss_zzz" for the given local time and milliseconds: always 19 characters.
std::string FormatTimeStamp(const std::tm& local, int milliseconds);

/// The stamp of the current local time.
std::string TimeStampNow();

}  // namespace platform
