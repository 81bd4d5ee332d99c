#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "report/output_sinks.h"
#include "support/temp_folder.h"

namespace {

class SaveStringToFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.dir.empty()); }
  std::string Read(const std::string& path) {
    std::string bytes;
    platform::ReadWholeFile(path, bytes);
    return bytes;
  }
  testing_support::TempFolder folder_;
  std::string dir_ = folder_.dir.substr(0, folder_.dir.size() - 1);
};

TEST_F(SaveStringToFileTest, WritesExactBytesAndReplacesAnOldFile) {
  const std::string path = dir_ + "/x_LOG.txt";
  const std::string first("line\r\n\0\xff", 8);
  ASSERT_TRUE(SaveStringToFile(path, first));
  EXPECT_EQ(Read(path), first);
  ASSERT_TRUE(SaveStringToFile(path, "short"));
  EXPECT_EQ(Read(path), "short");
}

TEST_F(SaveStringToFileTest, EmptyTextLeavesAnEmptyFile) {
  const std::string path = dir_ + "/x_SIN.txt";
  ASSERT_TRUE(SaveStringToFile(path, ""));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0);
}

TEST_F(SaveStringToFileTest, FailuresComeBackAsFalse) {
  EXPECT_FALSE(SaveStringToFile(dir_ + "/no/such/folder/x.txt", "a"));
  EXPECT_FALSE(SaveStringToFile(dir_, "a"));  // a folder is not a file
}

// Whatever stands under the name is replaced, never followed or written through.
TEST_F(SaveStringToFileTest, ReplacesWhatIsPlantedUnderTheName) {
  const std::string victim = dir_ + "/victim";
  ASSERT_TRUE(SaveStringToFile(victim, "keep"));
  const std::string link = dir_ + "/link_LOG.txt";
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  const std::string fifo = dir_ + "/fifo_LOG.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {link, fifo}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(SaveStringToFile(name, "report"));
    struct stat info {};
    ASSERT_EQ(lstat(name.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(Read(name), "report");
  }
  EXPECT_EQ(Read(victim), "keep");
}

TEST_F(SaveStringToFileTest, LargeTextIsWrittenWhole) {
  const std::string path = dir_ + "/big.txt";
  std::string big(64 << 20, 'b');
  ASSERT_TRUE(SaveStringToFile(path, big));
  EXPECT_EQ(Read(path), big);
}

}  // namespace
