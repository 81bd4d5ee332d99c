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
  const Case cases[] = {
      {{2026, 1, 2, 1, 9, 5, 7}, "20260102_010905_007"},
      {{2026, 12, 31, 23, 59, 59, 999}, "20261231_235959_999"},
      {{999, 1, 1, 0, 0, 0, 0}, "09990101_000000_000"},
  };
  for (const Case& c : cases) EXPECT_EQ(text::FormatTimeStamp(c.time), c.stamp);
}

TEST(TimeStamp, NowHasTheFixedShape) {
  std::string stamp = text::FormatTimeStamp(platform::LocalTimeNow());
  ASSERT_EQ(stamp.size(), 19u);
  for (size_t i = 0; i < stamp.size(); ++i) {
    if (i == 8 || i == 15) {
      EXPECT_EQ(stamp[i], '_');
    } else {
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[i]))) << stamp;
    }
  }
}

}  // namespace
