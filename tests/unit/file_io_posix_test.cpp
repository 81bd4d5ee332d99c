#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <functional>
#include <fcntl.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/config.h"
#include "platform/settings_store.h"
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

// A file larger than the bound asked for is never read whole, whatever size it claims.
TEST_F(SaveStringToFileTest, BoundedReadStopsPastTheBound) {
  using platform::FileRead;
  const std::string sparse = dir_ + "/sparse_RUN.json";
  {
    const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);  // 1 GiB claimed, nothing stored
    close(fd);
  }
  const std::string exact = dir_ + "/exact_RUN.json";
  ASSERT_TRUE(SaveStringToFile(exact, std::string(100, 'x')));
  const std::string claims_none = dir_ + "/pagemap_RUN.json";  // says size 0, reads on and on
  ASSERT_EQ(symlink("/proc/self/pagemap", claims_none.c_str()), 0);
  const struct {
    std::string path;
    size_t bound;
    FileRead expected;
    size_t size;
  } cases[] = {
      {sparse, size_t{8} << 20, FileRead::kTooLarge, 0},
      {exact, 100, FileRead::kRead, 100},
      {exact, 99, FileRead::kTooLarge, 0},
      {claims_none, 65535, FileRead::kTooLarge, 0},  // read in whole entries of 8 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.bound));
    if (c.path == claims_none && access(c.path.c_str(), R_OK) != 0) continue;
    std::string bytes = "old";
    EXPECT_EQ(platform::ReadWholeFile(c.path, bytes, c.bound), c.expected);
    EXPECT_EQ(bytes.size(), c.size);
  }
  std::string start;
  EXPECT_EQ(platform::ReadFileStart(exact, start, 10), FileRead::kRead);
  EXPECT_EQ(start, std::string(10, 'x'));
}

// A FIFO (or a link to one) under a record's or the settings file's name is looked at, never
// opened: opening it would release a writer waiting on it. inotify sees every open.
TEST_F(SaveStringToFileTest, AFifoUnderTheNameIsNeverOpened) {
  using platform::FileRead;
  const std::string fifo = dir_ + "/fifo_RUN.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = dir_ + "/link_RUN.json";
  ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
  const std::string ini = dir_ + "/Tarvel.ini";
  ASSERT_EQ(symlink(fifo.c_str(), ini.c_str()), 0);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
  const struct {
    const char* name;
    std::function<bool()> touch;  // true when the call reported the FIFO as it should
  } cases[] = {
      {"read whole",
       [&] {
         std::string bytes;
         return platform::ReadWholeFile(fifo, bytes) == FileRead::kNotAFile;
       }},
      {"read whole through a link",
       [&] {
         std::string bytes;
         return platform::ReadWholeFile(link, bytes, 100) == FileRead::kNotAFile;
       }},
      {"read the start",
       [&] {
         std::string bytes;
         return platform::ReadFileStart(link, bytes, 100) == FileRead::kNotAFile;
       }},
      {"settings read, taking their defaults",
       [&] {
         TConfig config;
         return LoadConfigFrom(ini, config) && config.LogToScreen;
       }},
      {"settings rewritten in place", [&] { return !platform::RewriteFileInPlace(ini, "x"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.touch());
    char events[4096];
    EXPECT_EQ(read(watch, events, sizeof events), -1) << "the FIFO was opened";
  }
  close(watch);
}

// Whether a folder takes a new file is tried as the files are made, and leaves nothing behind;
// a refusal comes in the system's words. A folder under a file or in /proc refuses even root.
TEST_F(SaveStringToFileTest, NewFileRefusalTriesTheFolderAndLeavesNothing) {
  ASSERT_TRUE(SaveStringToFile(folder_.dir + "file", "x"));
  const struct {
    const char* name;
    std::string folder;
    std::optional<std::string> why;
  } cases[] = {
      {"a folder that takes files", folder_.dir, std::nullopt},
      {"a folder not there", folder_.dir + "gone/", "No such file or directory"},
      {"a folder under a file", folder_.dir + "file/sub/", "Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::NewFileRefusal(c.folder), c.why);
  }
  EXPECT_TRUE(platform::NewFileRefusal("/proc/").has_value());
  size_t names = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.dir)) names += entry.path().filename() != "file";
  EXPECT_EQ(names, 0u);
}

// Why a replace failed, asked right after it, in the system's words: a read-only file (for
// root too, which the replace leaves alone as well), a folder or a FIFO under the name, a folder
// that is not there or is a file.
TEST_F(SaveStringToFileTest, WhyNotReplacedNamesTheReason) {
  ASSERT_TRUE(SaveStringToFile(folder_.dir + "read-only", "x"));
  ASSERT_EQ(chmod((folder_.dir + "read-only").c_str(), 0444), 0);
  ASSERT_TRUE(SaveStringToFile(folder_.dir + "file", "x"));
  ASSERT_EQ(mkdir((folder_.dir + "folder").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((folder_.dir + "fifo").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string path;
    std::string why;
  } cases[] = {
      {"a read-only file", folder_.dir + "read-only", "Permission denied"},
      {"a folder under the name", folder_.dir + "folder", "Is a directory"},
      {"a FIFO under the name", folder_.dir + "fifo", "Operation not permitted"},
      {"a folder not there", folder_.dir + "gone/x.txt", "No such file or directory"},
      {"a file where its folder should be", folder_.dir + "file/x.txt", "Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(platform::ReplaceWholeFile(c.path, "new"));
    EXPECT_EQ(platform::WhyNotReplaced(c.path), c.why);
  }
  EXPECT_EQ(Read(folder_.dir + "read-only"), "x");
}

TEST_F(SaveStringToFileTest, NewFileRefusalTellsOfPermissions) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions don't stop root";
  const std::string locked = folder_.dir + "locked/";
  ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
  EXPECT_EQ(platform::NewFileRefusal(locked), "Permission denied");
}

}  // namespace
