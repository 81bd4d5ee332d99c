/*
 * Moves a local time on by one millisecond and prints a time in fixed field widths; the step works
 * like an odometer, where a field that reaches its limit goes back to its start and carries one
 * into the next.
 */
#include "text/time_stamp.h"

#include <cstdio>

namespace text {
namespace {

// 2000 is a leap year, 1900 is not. A month outside 1 to 12 gets 31, so the table is not read out
// of bounds.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && leap) return 29;
  return month >= 1 && month <= 12 ? kDays[month - 1] : 31;
}

}  // namespace

LocalTime NextMillisecond(const LocalTime& time) {
  LocalTime next = time;
  if (++next.millisecond < 1000) return next;
  next.millisecond = 0;
  if (++next.second < 60) return next;
  next.second = 0;
  if (++next.minute < 60) return next;
  next.minute = 0;
  if (++next.hour < 24) return next;
  next.hour = 0;
  // Tested before the month moves on: after the last millisecond of 28 February comes the 29th in
  // 2024 but 1 March in 2023.
  if (++next.day <= DaysInMonth(next.year, next.month)) return next;
  next.day = 1;
  if (++next.month <= 12) return next;
  next.month = 1;
  ++next.year;
  return next;
}

std::string FormatTimeStamp(const LocalTime& time) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d_%03d", time.year, time.month, time.day,
                time.hour, time.minute, time.second, time.millisecond);
  return stamp;
}

}  // namespace text
