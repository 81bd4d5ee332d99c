#include "platform/folder_trust_linux.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace {

TEST(FolderTrust, OnlyFoldersNoOneElseCanChangeAreTrusted) {
  testing_support::TempFolder temp;
  ASSERT_FALSE(temp.dir.empty());
  ASSERT_EQ(chmod(temp.dir.c_str(), 0700), 0);
  const bool root = geteuid() == 0;
  struct Case {
    const char* name;
    mode_t mode;
    bool others_own;  // handed to another user (root only)
    bool trusted;
  };
  const Case cases[] = {
      {"private", 0700, false, true},
      {"readable by all", 0755, false, true},
      {"writable by the group", 0770, false, false},
      {"writable by all", 0777, false, false},
      {"writable by all but sticky", 01777, false, true},
      {"another user's, private", 0700, true, false},
      {"another user's, sticky", 01777, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.others_own && !root) continue;
    const std::string folder = temp.dir + "case";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    if (c.others_own) ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_EQ(platform::OnlyWeCanChangeFolder(folder), c.trusted);
    // Below it, whatever the folder below is, the trust is the one above.
    const std::string below = folder + "/below";
    if (mkdir(below.c_str(), 0700) == 0) {
      EXPECT_EQ(platform::OnlyWeCanChangeFolder(below), c.trusted && !c.others_own);
      rmdir(below.c_str());
    }
    ASSERT_EQ(rmdir(folder.c_str()), 0);
  }
}

TEST(FolderTrust, LinksAreFollowedAndNonFoldersRefused) {
  testing_support::TempFolder temp;
  ASSERT_FALSE(temp.dir.empty());
  ASSERT_EQ(chmod(temp.dir.c_str(), 0700), 0);
  const std::string open_folder = temp.dir + "open";
  ASSERT_EQ(mkdir(open_folder.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open_folder.c_str(), 0777), 0);
  ASSERT_EQ(symlink("open", (temp.dir + "to-open").c_str()), 0);
  ASSERT_EQ(symlink("/", (temp.dir + "to-root").c_str()), 0);
  const int file = open((temp.dir + "file").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  close(file);
  EXPECT_FALSE(platform::OnlyWeCanChangeFolder(temp.dir + "to-open"));
  EXPECT_TRUE(platform::OnlyWeCanChangeFolder(temp.dir + "to-root"));
  EXPECT_FALSE(platform::OnlyWeCanChangeFolder(temp.dir + "file"));
  EXPECT_FALSE(platform::OnlyWeCanChangeFolder(temp.dir + "missing"));
  EXPECT_FALSE(platform::OnlyWeCanChangeFolder(""));
  EXPECT_TRUE(platform::OnlyWeCanChangeFolder("/"));
}

}  // namespace
