// The time stamp that names a run's output files.
#pragma once

#include <string>

namespace text {

/// A local date and time as the clock gives it, to the millisecond.
struct LocalTime {
  int year = 0;
  int month = 0;   // 1 to 12
  int day = 0;     // 1 to 31
  int hour = 0;    // 0 to 23
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

/// time one millisecond later, carried through seconds, minutes, hours, days (leap years
/// counted), months and years. A time whose fields are out of range comes back normalised no
/// further than that: only a field at its limit carries.
LocalTime NextMillisecond(const LocalTime& time);

/// "yyyymmdd_hhnnss_zzz" for time: every field padded with zeros, always 19 characters.
std::string FormatTimeStamp(const LocalTime& time);

}  // namespace text
