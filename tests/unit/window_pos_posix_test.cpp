/*
 * Checks storing window bounds in an INI file with WriteWindowPos and reading them back with
 * ReadWindowPos, against real files in a temporary folder. The store tests compare the whole file
 * byte for byte, so a change to any other section, comment or line end shows up. The failure tests
 * make the store impossible in different ways, then check that it reports failure and the old
 * content is still there. Those needing fewer rights or a size limit run the store in a forked
 * child, so that the test process keeps its own, and learn the result from the exit status.
 */
#include "config/window_pos.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_io.h"
#include "support/temp_folder.h"

// Found by argument lookup, so failures print the bounds instead of raw bytes.
static void PrintTo(const TWindowBounds& w, std::ostream* out) {
  *out << "Left=" << w.Left << " Top=" << w.Top << " Width=" << w.Width
       << " Height=" << w.Height;
}

namespace {

namespace fs = std::filesystem;

// Four different values, so that a default landing in the wrong dimension is noticed.
constexpr int kLeft = 10;
constexpr int kTop = 20;
constexpr int kWidth = 470;
constexpr int kHeight = 300;
constexpr TWindowBounds kDefaults{.Left = kLeft, .Top = kTop, .Width = kWidth, .Height = kHeight};
// Numbered in the order new keys are written: Top=1, Left=2, Height=3, Width=4.
constexpr TWindowBounds kStored{.Left = 2, .Top = 1, .Width = 4, .Height = 3};

class WindowPosFileTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works with paths made from
  // an empty folder name.
  void SetUp() override { ASSERT_FALSE(folder_.dir.empty()); }

  // Stores in a child process that, when this runs as root, becomes nobody first: permission
  // bits stop only an unprivileged user. True when the store reported success.
  bool StoreAsUnprivileged(const TWindowBounds& bounds) const {
    pid_t child = fork();
    if (child == 0) {
      // The group has to go first: once the user is no longer root, setgid would be refused.
      // Status 2 keeps a failed switch apart from a store's result.
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
      // _exit ends the child without running the exit handlers or flushing the buffers copied from
      // the test process. The status is 1 for a store that succeeded and 0 for one that failed.
      _exit(WriteWindowPos(path_, bounds) ? 1 : 0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not drop privileges";
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
  }

  static std::string Contents(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(path, bytes) == platform::FileRead::kRead) << path;
    return bytes;
  }

  // Names in the folder other than the settings file: a failed store must leave no temp file.
  std::vector<std::string> Strays() const {
    std::vector<std::string> names;
    // Entries come as dir_ joined with the name, so the settings file compares equal to path_ and
    // is left out.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
      if (entry.path() != fs::path(path_)) names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // Has to be declared before dir_ and path_: members are initialised in order of declaration, and
  // both are derived from this one.
  testing_support::TempFolder folder_;
  // Without its trailing slash, as the tests join names to it.
  std::string dir_ = folder_.dir.substr(0, folder_.dir.size() - 1);
  std::string path_ = dir_ + "/Tarvel.ini";
};

struct StoreCase {
  const char* name;
  // An empty string is a different case from nullopt: the file exists but holds no bytes.
  std::optional<std::string_view> before;  // nullopt: no file yet
  TWindowBounds window;
  std::string_view after;
};

// In a replaced line the text up to the equals sign and the line end stay, and the rest goes: "
// top = 5" becomes " top =1", and "Height=7 ; old" becomes "Height=3", losing its comment. Missing
// keys follow the section's last key in the order Top, Left, Height, Width and end in CR LF even
// in an LF file. Of two sections with the same name, the first is used.
const StoreCase kStoreCases[] = {
    {"no file", std::nullopt, kStored, "[WindowPos]\r\nTop=1\r\nLeft=2\r\nHeight=3\r\nWidth=4\r\n"},
    {"empty file", "", kStored, "[WindowPos]\r\nTop=1\r\nLeft=2\r\nHeight=3\r\nWidth=4\r\n"},
    {"negative values", std::nullopt, {.Left = -2, .Top = -1, .Width = INT_MIN, .Height = 0},
     "[WindowPos]\r\nTop=-1\r\nLeft=-2\r\nHeight=0\r\nWidth=-2147483648\r\n"},
    {"existing keys replaced in place",
     "[General]\r\nAutoExit=1\r\n\r\n; where the window was\r\n[WindowPos]\r\n top = 5\r\n"
     "LEFT=6\r\nWidth = '8'\r\nHeight=7 ; old\r\n\r\n[LogTo]\r\nScreen=1\r\n",
     kStored,
     "[General]\r\nAutoExit=1\r\n\r\n; where the window was\r\n[WindowPos]\r\n top =1\r\n"
     "LEFT=2\r\nWidth =4\r\nHeight=3\r\n\r\n[LogTo]\r\nScreen=1\r\n"},
    {"new keys after the section's last key",
     "[WindowPos]\r\nLeft=9\r\n\r\n;c\r\n[LogTo]\r\nFile=1\r\n", kStored,
     "[WindowPos]\r\nLeft=2\r\nTop=1\r\nHeight=3\r\nWidth=4\r\n\r\n;c\r\n[LogTo]\r\nFile=1\r\n"},
    {"new section appended to a file without final line end", "[General]\r\nAutoExit=1",
     kStored,
     "[General]\r\nAutoExit=1\r\n[WindowPos]\r\nTop=1\r\nLeft=2\r\nHeight=3\r\nWidth=4\r\n"},
    {"LF line ends kept for existing lines", "[WindowPos]\nTop=0\nLeft=0\nHeight=0\nWidth=0\n",
     kStored, "[WindowPos]\nTop=1\nLeft=2\nHeight=3\nWidth=4\n"},
    {"LF file gains CR LF lines only for new keys", "[WindowPos]\nTop=0\n[X]\nY=1\n", kStored,
     "[WindowPos]\nTop=1\nLeft=2\r\nHeight=3\r\nWidth=4\r\n[X]\nY=1\n"},
    {"byte-order mark and other sections kept",
     "\xEF\xBB\xBF[LogTo]\r\nScreen=0\r\n", kStored,
     "\xEF\xBB\xBF[LogTo]\r\nScreen=0\r\n[WindowPos]\r\nTop=1\r\nLeft=2\r\nHeight=3\r\n"
     "Width=4\r\n"},
    {"later duplicate section untouched", "[WindowPos]\r\nTop=0\r\n[WindowPos]\r\nLeft=0\r\n",
     kStored,
     "[WindowPos]\r\nTop=1\r\nLeft=2\r\nHeight=3\r\nWidth=4\r\n[WindowPos]\r\nLeft=0\r\n"},
};

TEST_F(WindowPosFileTest, StoreRewritesOnlyTheWindowKeys) {
  for (const StoreCase& c : kStoreCases) {
    SCOPED_TRACE(c.name);
    // Each row starts without a file, so nothing carries over from the row before; removing a
    // missing file is no error.
    fs::remove(path_);
    if (c.before) {
      ASSERT_TRUE(platform::WriteWholeFile(path_, *c.before));
    }
    EXPECT_TRUE(WriteWindowPos(path_, c.window));
    EXPECT_EQ(Contents(path_), c.after);
    EXPECT_TRUE(Strays().empty());
  }
}

TEST_F(WindowPosFileTest, StoredBoundsReadBack) {
  // The ends of the int range have to survive the trip through decimal text. No value here equals
  // its default, so a key that failed to read back would show.
  const TWindowBounds bounds[] = {kStored, {.Left = INT_MIN, .Top = INT_MAX, .Width = -1, .Height = 0}};
  for (const TWindowBounds& window : bounds) {
    ASSERT_TRUE(WriteWindowPos(path_, window));
    EXPECT_EQ(ReadWindowPos(path_, kDefaults), window);
  }
}

TEST_F(WindowPosFileTest, StoreIntoUnwritableFolderKeepsTheOldFile) {
  const std::string old = "[WindowPos]\r\nTop=7\r\n";
  ASSERT_TRUE(platform::WriteWholeFile(path_, old));
  // Nor may the file be written: a writable one is rewritten in place.
  fs::permissions(path_, fs::perms::owner_read | fs::perms::others_read);
  // Without write permission on the folder no name can be added, renamed or removed in it. The
  // bits are set for owner and others alike, because the child is the owner in an ordinary run and
  // nobody when the tests run as root.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  EXPECT_FALSE(StoreAsUnprivileged(kStored));
  // Gives the owner write permission back, without which the folder's entries couldn't be removed
  // afterwards.
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(Contents(path_), old);
  EXPECT_TRUE(Strays().empty());
}

TEST_F(WindowPosFileTest, StoreBelowARegularFileFails) {
  const std::string plain = dir_ + "/plain";
  ASSERT_TRUE(platform::WriteWholeFile(plain, "keep"));
  // The parent of this path is a regular file, so nothing can be opened or created below it.
  EXPECT_FALSE(WriteWindowPos(plain + "/Tarvel.ini", kStored));
  EXPECT_EQ(Contents(plain), "keep");
}

// A file we can't read might hold anything: replacing it would lose it.
TEST_F(WindowPosFileTest, StoreLeavesAFileItCannotReadAlone) {
  // A folder in the file's place can't be read as a file, whatever the user's rights, so this half
  // needs no child process.
  ASSERT_TRUE(fs::create_directory(path_));
  EXPECT_FALSE(WriteWindowPos(path_, kStored));
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_TRUE(fs::is_empty(path_));

  // Works because the folder is still empty; fs::remove doesn't delete one with entries.
  fs::remove(path_);
  const std::string old = "[WindowPos]\r\nTop=7\r\n";
  ASSERT_TRUE(platform::WriteWholeFile(path_, old));
  // The folder is open to all, so only the unreadable file itself can stop the store.
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(path_, fs::perms::none);
  bool stored = StoreAsUnprivileged(kStored);
  // Has to come before Contents, which reads the file as the test's own user and would otherwise
  // be refused too.
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(stored);
  EXPECT_EQ(Contents(path_), old);
}

TEST_F(WindowPosFileTest, StoreOverTheFileSizeLimitKeepsTheOldFile) {
  // 8215 bytes in all, about twice the limit set below, so the rewritten text can't fit under it
  // either.
  const std::string old = "[WindowPos]\r\nTop=7\r\n;" + std::string(8192, 'p') + "\r\n";
  ASSERT_TRUE(platform::WriteWholeFile(path_, old));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The signal's default action would kill the child at the limit. Ignored, it lets the write
    // fail with an error that the store has to notice.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit alike; set in the child, they don't bind the test process, which still
    // has to read the file.
    rlimit limit{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    _exit(WriteWindowPos(path_, kStored) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the store claimed success, 2: no limit set";
  EXPECT_EQ(Contents(path_), old);
  EXPECT_TRUE(Strays().empty());
}

TEST_F(WindowPosFileTest, StoreThroughASymlinkReplacesItsTarget) {
  const std::string target = dir_ + "/real.ini";
  ASSERT_TRUE(platform::WriteWholeFile(target, "[LogTo]\r\nFile=1\r\n"));
  // The link's text is relative, so it is resolved from the folder that holds the link.
  fs::create_symlink("real.ini", path_);
  EXPECT_TRUE(WriteWindowPos(path_, kStored));
  EXPECT_TRUE(fs::is_symlink(path_));
  // The link keeps its exact text, so the store went through it and didn't put a new file or link
  // in its place.
  EXPECT_EQ(fs::read_symlink(path_), "real.ini");
  EXPECT_EQ(Contents(target),
            "[LogTo]\r\nFile=1\r\n[WindowPos]\r\nTop=1\r\nLeft=2\r\nHeight=3\r\nWidth=4\r\n");
}

enum class AtPath { kNothing, kFile, kFolder };

struct ReadCase {
  const char* name;
  AtPath at_path;
  std::string_view content;
  TWindowBounds expected;
};

// Each dimension falls back alone: "Width=wide" gives the default 470 while the other three come
// from the file. Names match in any case, 0x10 reads as 16 and the quoted ' 7' as 7. 2147483648 is
// one more than an int holds, and $100000000 is 2 to the 32nd, which would turn into 0 if cut to
// 32 bits; both give the default.
const ReadCase kReadCases[] = {
    {"no file", AtPath::kNothing, "", kDefaults},
    {"a folder at the path", AtPath::kFolder, "", kDefaults},
    {"all four stored", AtPath::kFile, "[WindowPos]\r\nTop=1\r\nLeft=2\r\nHeight=3\r\nWidth=4\r\n", kStored},
    {"width a word", AtPath::kFile, "[WindowPos]\r\nTop=1\r\nLeft=2\r\nHeight=3\r\nWidth=wide\r\n",
     {.Left = 2, .Top = 1, .Width = kWidth, .Height = 3}},
    {"hex, signs and quotes", AtPath::kFile, "[windowpos]\nTOP=0x10\nleft=\"$A\"\nHeight=-5\nWidth=' 7'\n",
     {.Left = 10, .Top = 16, .Width = 7, .Height = -5}},
    {"other sections ignored", AtPath::kFile, "[General]\nTop=1\nLeft=2\n[WindowPos]\nHeight=3\n",
     {.Left = kLeft, .Top = kTop, .Width = kWidth, .Height = 3}},
    {"out of range", AtPath::kFile, "[WindowPos]\nTop=2147483648\nLeft=$100000000\n", kDefaults},
};

TEST_F(WindowPosFileTest, ReadFallsBackPerDimension) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    // remove_all rather than remove, as the row before may have left a folder here.
    fs::remove_all(path_);
    if (c.at_path == AtPath::kFile) {
      ASSERT_TRUE(platform::WriteWholeFile(path_, c.content));
    } else if (c.at_path == AtPath::kFolder) {
      ASSERT_TRUE(fs::create_directory(path_));
    }
    EXPECT_EQ(ReadWindowPos(path_, kDefaults), c.expected);
    EXPECT_EQ(fs::exists(path_), c.at_path != AtPath::kNothing) << "reading never creates the file";
    // The keys held, filled from the defaults, read the same: another DPI's defaults fill the
    // same gaps.
    if (c.at_path == AtPath::kFile) EXPECT_EQ(StoredWindowPosFromText(c.content).Or(kDefaults), c.expected);
  }
}

}  // namespace
