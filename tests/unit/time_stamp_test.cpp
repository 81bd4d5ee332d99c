/*
 * Checks the text of time stamps and the step to the following millisecond. Fixed times cover the
 * padding and the calendar carries; the carries are compared as formatted stamps, so they rely on
 * FormatTimeStamp too. The last test formats the real clock and can therefore check only the
 * shape.
 */
#include "text/time_stamp.h"

#include <gtest/gtest.h>

#include <cctype>

#include "platform/clock.h"

namespace {

TEST(TimeStamp, PadsEveryField) {
  struct Case {
    text::LocalTime time;
    const char* stamp;
  };
  // The fields run from year to millisecond, each zero-filled to a fixed width: year 999 becomes
  // 0999 and millisecond 7 becomes 007.
  const Case cases[] = {
      {{2026, 1, 2, 1, 9, 5, 7}, "20260102_010905_007"},
      {{2026, 12, 31, 23, 59, 59, 999}, "20261231_235959_999"},
      {{999, 1, 1, 0, 0, 0, 0}, "09990101_000000_000"},
  };
  for (const Case& c : cases) EXPECT_EQ(text::FormatTimeStamp(c.time), c.stamp);
}

TEST(TimeStamp, NextMillisecondCarriesThroughTheCalendar) {
  struct Case {
    const char* name;
    text::LocalTime time;
    const char* next;
  };
  // From the second row on the millisecond is 999, so a carry always starts. 2100 divides by 100
  // but not by 400, so 1 March follows its 28 February, while 2000 has a 29th.
  const Case cases[] = {
      {"within the second", {2026, 12, 15, 6, 15, 3, 42}, "20261215_061503_043"},
      {"into the next second", {2026, 12, 15, 6, 15, 3, 999}, "20261215_061504_000"},
      {"into the next minute", {2026, 12, 15, 6, 15, 59, 999}, "20261215_061600_000"},
      {"into the next hour", {2026, 12, 15, 6, 59, 59, 999}, "20261215_070000_000"},
      {"into the next day", {2026, 12, 15, 23, 59, 59, 999}, "20261216_000000_000"},
      {"end of a 30-day month", {2026, 4, 30, 23, 59, 59, 999}, "20260501_000000_000"},
      {"28 February, common year", {2026, 2, 28, 23, 59, 59, 999}, "20260301_000000_000"},
      {"28 February, leap year", {2028, 2, 28, 23, 59, 59, 999}, "20280229_000000_000"},
      {"29 February", {2028, 2, 29, 23, 59, 59, 999}, "20280301_000000_000"},
      {"century, no leap year", {2100, 2, 28, 23, 59, 59, 999}, "21000301_000000_000"},
      {"fourth century, leap year", {2000, 2, 28, 23, 59, 59, 999}, "20000229_000000_000"},
      {"into the next year", {2026, 12, 31, 23, 59, 59, 999}, "20270101_000000_000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::FormatTimeStamp(text::NextMillisecond(c.time)), c.next);
  }
}

TEST(TimeStamp, NowHasTheFixedShape) {
  std::string stamp = text::FormatTimeStamp(platform::LocalTimeNow());
  // 8 digits of date, 6 of time, 3 of milliseconds and two underscores, which therefore stand at 8
  // and 15.
  ASSERT_EQ(stamp.size(), 19u);
  for (size_t i = 0; i < stamp.size(); ++i) {
    if (i == 8 || i == 15) {
      EXPECT_EQ(stamp[i], '_');
    } else {
      // The cast matters because isdigit is undefined for negative values other than EOF.
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[i]))) << stamp;
    }
  }
}

}  // namespace
