#include "platform/time_stamp.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

TEST(TimeStamp, PadsEveryField) {
  std::tm t {};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 1;
  t.tm_min = 9;
  t.tm_sec = 5;
  EXPECT_EQ(platform::FormatTimeStamp(t, 7), "20260102_010905_007");
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 59;
  EXPECT_EQ(platform::FormatTimeStamp(t, 999), "20261231_235959_999");
}

TEST(TimeStamp, NowHasTheFixedShape) {
  std::string stamp = platform::TimeStampNow();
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
