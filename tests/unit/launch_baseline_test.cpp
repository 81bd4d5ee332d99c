/*
 * Checks how an earlier launch record is chosen and how it is named to the reader. ChooseBaseline
 * turns the CompareWith value into a kind of choice and, where the value is acceptable, a file
 * name. TimeApart words the distance between two times, and DescribeBaseline joins file name, time
 * and origin into one line in that same wording. The times are nanosecond counts in int64_t, and
 * the tests pass them in, so no clock is read.
 */
#include "text/launch_baseline.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using text::BaselineChoice;

constexpr int64_t kSecond = INT64_C(1000000000);
constexpr int64_t kNow = INT64_C(1797364800) * kSecond;

TEST(LaunchBaseline, CompareWithValuesNameARecordOnly) {
  using Kind = BaselineChoice::Kind;
  // "first" must be the whole value, in either case shown, to pick the oldest record; "firsts" is
  // an ordinary name. The suffix is added only where it is missing. A refused value stays kNamed
  // with an empty name, so it remains distinct from an unset value and does not turn into the
  // default choice.
  const struct {
    std::string value;
    BaselineChoice expected;
  } cases[] = {
      {"", {}},
      {"first", {.kind = Kind::kOldest}},
      {"First", {.kind = Kind::kOldest}},
      {"firsts", {.kind = Kind::kNamed, .name = "firsts_RUN.json"}},
      {"20261215_184641_679", {.kind = Kind::kNamed, .name = "20261215_184641_679_RUN.json"}},
      {"20261215_184641_679_RUN.json", {.kind = Kind::kNamed, .name = "20261215_184641_679_RUN.json"}},
      // Anything that could reach beyond the folder names nothing.
      {"../20261215_184641_679", {.kind = Kind::kNamed}},
      {"..", {.kind = Kind::kNamed}},
      {"a..b", {.kind = Kind::kNamed}},
      {"/etc/passwd", {.kind = Kind::kNamed}},
      {"x/20261215_184641_679", {.kind = Kind::kNamed}},
      {"x\\20261215_184641_679", {.kind = Kind::kNamed}},
      {"C:20261215_184641_679", {.kind = Kind::kNamed}},
      {"20261215_184641_679_RUN.json:stream", {.kind = Kind::kNamed}},
      {std::string("2026\0x", 6), {.kind = Kind::kNamed}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::ChooseBaseline(c.value, "_RUN.json"), c.expected) << c.value;
  }
}

TEST(LaunchBaseline, TimeApartInItsLargestWholeUnit) {
  // Units are cut down, not rounded: one nanosecond short of 60 s is still "59 s", and 179 s is "2
  // min". Days alone have a plural form.
  const struct {
    int64_t before;  // ns before now; negative: after
    const char* text;
  } cases[] = {
      {0, "0 s earlier"},
      {kSecond - 1, "0 s earlier"},
      {42 * kSecond, "42 s earlier"},
      {59 * kSecond + kSecond - 1, "59 s earlier"},
      {60 * kSecond, "1 min earlier"},
      {(2 * 60 + 59) * kSecond, "2 min earlier"},
      {3599 * kSecond, "59 min earlier"},
      {3600 * kSecond, "1 h earlier"},
      {86399 * kSecond, "23 h earlier"},
      {86400 * kSecond, "1 day earlier"},
      {(5 * 86400 + 3600) * kSecond, "5 days earlier"},
      {-7 * kSecond, "7 s later"},
      {-3 * 3600 * kSecond, "3 h later"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::TimeApart(kNow - c.before, kNow), c.text) << c.before;
  // Times as far apart as they get.
  EXPECT_EQ(text::TimeApart(INT64_MIN, INT64_MAX), "213503 days earlier");
  // The two ends lie 2^64 - 1 ns apart, about 213503.98 days, which is cut to 213503. That
  // distance does not fit in int64_t, so a signed subtraction would overflow in both directions.
  EXPECT_EQ(text::TimeApart(INT64_MAX, INT64_MIN), "213503 days later");
}

TEST(LaunchBaseline, ComparedWithNamesTheRecordAtAGlance) {
  // A part that is not known is left out together with its comma. No origin at all drops the
  // "from" part, while an origin with an empty program says "an unknown program" and one with an
  // empty terminal says "no terminal". Programs are cut to their last path part, after a slash or
  // a backslash. The time needs both ends: with either one missing, none is shown.
  const struct {
    const char* name;
    std::optional<text::LaunchOrigin> origin;
    std::optional<int64_t> written;
    std::optional<int64_t> now;
    const char* text;
  } cases[] = {
      {"from a terminal", text::LaunchOrigin{"/usr/bin/bash", "/dev/pts/1"}, kNow - 120 * kSecond, kNow,
       "r_RUN.json, 2 min earlier, from bash on /dev/pts/1"},
      {"no terminal", text::LaunchOrigin{"/usr/sbin/cron", ""}, kNow - 26 * 3600 * kSecond, kNow,
       "r_RUN.json, 1 day earlier, from cron, no terminal"},
      {"an unknown parent", text::LaunchOrigin{"", "/dev/tty2"}, kNow - 3 * 3600 * kSecond, kNow,
       "r_RUN.json, 3 h earlier, from an unknown program on /dev/tty2"},
      {"a Windows parent", text::LaunchOrigin{"C:\\Windows\\explorer.exe", ""}, kNow - 9 * kSecond, kNow,
       "r_RUN.json, 9 s earlier, from explorer.exe, no terminal"},
      {"an older record: no origin", std::nullopt, kNow - 9 * kSecond, kNow, "r_RUN.json, 9 s earlier"},
      {"no time known now", text::LaunchOrigin{"/bin/sh", ""}, kNow, std::nullopt, "r_RUN.json, from sh, no terminal"},
      {"no time of the record", std::nullopt, std::nullopt, kNow, "r_RUN.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    text::LaunchRecord earlier;
    earlier.origin = c.origin;
    EXPECT_EQ(text::DescribeBaseline("r_RUN.json", earlier, c.written, c.now), c.text);
  }
}

}  // namespace
