/*
 * Saves strings to real files in a fresh temporary folder and checks what reached the disk by
 * reading it back or asking stat for the size. The folder is made before a test body runs and
 * removed with its contents afterwards, so one test's files do not reach another.
 */
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "report/output_sinks.h"

namespace {

class SaveStringToFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tarvel-io-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string Read(const std::string& path) {
    std::string bytes;
    platform::ReadWholeFile(path, bytes);
    return bytes;
  }
  std::string dir_;
};

TEST_F(SaveStringToFileTest, WritesExactBytesAndReplacesAnOldFile) {
  const std::string path = dir_ + "/x_LOG.txt";
  // The explicit length keeps the NUL: four letters, CR, LF, NUL and 0xFF make 8.
  const std::string first("line\r\n\0\xff", 8);
  ASSERT_TRUE(SaveStringToFile(path, first));
  EXPECT_EQ(Read(path), first);
  // Five bytes go over eight here; without truncation, three old bytes would stay at the end.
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
  // /dev/full can be opened but has no room, so the error first shows when bytes are written,
  // flushed or closed.
  EXPECT_FALSE(SaveStringToFile("/dev/full", "bytes that can't be stored"));
}

TEST_F(SaveStringToFileTest, LargeTextIsWrittenWhole) {
  const std::string path = dir_ + "/big.txt";
  std::string big(64 << 20, 'b');
  ASSERT_TRUE(SaveStringToFile(path, big));
  EXPECT_EQ(Read(path), big);
}

}  // namespace
