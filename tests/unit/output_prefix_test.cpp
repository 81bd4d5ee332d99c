#include "report/output_sinks.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <set>
#include <string>

#include "platform/file_io.h"
#include "platform/name_claim.h"
#include "support/temp_folder.h"
#include "text/time_stamp.h"

namespace {

using platform::Claim;

TEST(NameClaim, OneHolderPerKeyUntilTheProcessEnds) {
  const std::string key = "test-" + platform::FolderIdentity(".") + "-claim";
  struct Case {
    const char* name;
    std::string key;
    Claim expected;
  };
  const Case cases[] = {
      {"first claim", key, Claim::kClaimed},
      {"the same key again, by its holder", key, Claim::kTaken},
      {"another key", key + "-2", Claim::kClaimed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::ClaimUntilExit(c.key), c.expected);
  }
}

TEST(NameClaim, NameTakenByAnythingUnderIt) {
  testing_support::TempFolder folder;
  ASSERT_FALSE(folder.dir.empty());
  ASSERT_TRUE(platform::WriteWholeFile(folder.dir + "file", "x"));
  EXPECT_TRUE(platform::NameTaken(folder.dir + "file"));
  EXPECT_TRUE(platform::NameTaken(folder.dir));
  EXPECT_FALSE(platform::NameTaken(folder.dir + "nothing"));
  EXPECT_NE(platform::FolderIdentity(folder.dir), "");
  EXPECT_NE(platform::FolderIdentity(folder.dir), platform::FolderIdentity(folder.dir + ".."));
}

// Within one process every prefix is claimed, so asking again always gives a new stamp; a
// stamp under which any of the six names stands is passed over.
TEST(OutputPrefix, EachCallGetsAFreeStampOfItsOwn) {
  testing_support::TempFolder folder;
  ASSERT_FALSE(folder.dir.empty());
  const std::string first = ComputeOutputPrefix(folder.dir);
  ASSERT_EQ(first.size(), folder.dir.size() + 19);
  EXPECT_EQ(first.substr(0, folder.dir.size()), folder.dir);
  // Plant a file under each of the next stamps' names, one suffix each.
  std::set<std::string> planted;
  std::string stamp = first.substr(folder.dir.size());
  for (std::string_view suffix : kOutputFileSuffixes) {
    // The stamp after `stamp`, by the same rule the prefix uses.
    text::LocalTime time {};
    time.year = std::stoi(stamp.substr(0, 4));
    time.month = std::stoi(stamp.substr(4, 2));
    time.day = std::stoi(stamp.substr(6, 2));
    time.hour = std::stoi(stamp.substr(9, 2));
    time.minute = std::stoi(stamp.substr(11, 2));
    time.second = std::stoi(stamp.substr(13, 2));
    time.millisecond = std::stoi(stamp.substr(16, 3));
    stamp = text::FormatTimeStamp(text::NextMillisecond(time));
    planted.insert(stamp);
    ASSERT_TRUE(platform::WriteWholeFile(folder.dir + stamp + std::string(suffix), "older"));
  }
  std::set<std::string> seen = {first};
  for (int i = 0; i < 10; ++i) {
    const std::string prefix = ComputeOutputPrefix(folder.dir);
    EXPECT_TRUE(seen.insert(prefix).second) << prefix;
    EXPECT_EQ(planted.count(prefix.substr(folder.dir.size())), 0u) << prefix;
  }
}

size_t OpenDescriptors() {
  size_t count = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++count;
    closedir(d);
  }
  return count;
}

// Stamps from a fixed time, each with a file of one of the six kinds planted under it: when every
// stamp the run may move to is taken there is no prefix, and no claim passed over stays held.
TEST(OutputPrefix, StampsPassedOverHoldNothing) {
  const text::LocalTime start{.year = 2026, .month = 12, .day = 15, .hour = 6, .minute = 15, .second = 3,
                              .millisecond = 42};
  struct Case {
    const char* name;
    int planted;         // the first this many stamps have a file
    bool prefix_found;   // the stamp after them is free
  };
  const Case cases[] = {
      {"all but the last stamp taken", 999, true},
      {"every stamp taken", 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempFolder folder;
    ASSERT_FALSE(folder.dir.empty());
    text::LocalTime time = start;
    for (int i = 0; i < c.planted; ++i, time = text::NextMillisecond(time)) {
      const std::string_view suffix = kOutputFileSuffixes[static_cast<size_t>(i) % kSideFileKinds];
      ASSERT_TRUE(platform::WriteWholeFile(folder.dir + text::FormatTimeStamp(time) + std::string(suffix), "older"));
    }
    const size_t before = OpenDescriptors();
    const std::string prefix = ComputeOutputPrefix(folder.dir, start);
    EXPECT_EQ(prefix, c.prefix_found ? folder.dir + text::FormatTimeStamp(time) : "");
#ifndef _WIN32
    // The one claim kept may hold a descriptor; none of the passed-over ones does. (Under Wine
    // /proc/self/fd lists Wine's own descriptors, which come and go; Windows has none to count.)
    EXPECT_LE(OpenDescriptors(), before + (c.prefix_found ? 1 : 0));
#else
    (void)before;
#endif
  }
}

TEST(OutputPrefix, NoFolderMeansNoSideFiles) { EXPECT_EQ(ComputeOutputPrefix(std::string()), ""); }

}  // namespace
