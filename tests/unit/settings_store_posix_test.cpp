/*
 * Checks how a settings file is stored under different permissions of its folder and itself,
 * directly and through a symbolic link. Each case builds a fresh folder, notes the file's inode,
 * mode and owner and the folder's names, stores, and compares them with what is there afterwards.
 * The inode tells a replaced file from one rewritten in place. Stores into read-only folders run
 * in a child process without root's rights, and the folder is opened again before the results are
 * checked.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/window_pos.h"
#include "platform/file_io.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Runs store in a child that, when this runs as root, becomes nobody first: a folder's
// permissions stop only an unprivileged user. 1: stored, 0: refused, 2: no user to become.
template <typename Store>
int AsUnprivileged(Store store) {
  // The child works on a copy of this process's memory, so only its exit code and what it wrote to
  // disk come back.
  pid_t child = fork();
  if (child == 0) {
    // The user id goes last: once it is given up, the process may no longer change its groups. The
    // extra groups are dropped because one of them could still grant access.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
    // _exit skips the exit handlers and buffered output copied from the test process, which would
    // otherwise run or appear twice.
    _exit(store() ? 1 : 0);
  }
  int status = 0;
  // A child ended by a signal has no exit code, so it gives 2 and not a refusal.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 2;
  return WEXITSTATUS(status);
}

struct Entry {
  ino_t inode;
  mode_t mode;
  uid_t owner;
};

std::optional<Entry> EntryOf(const std::string& path) {
  // lstat describes the name itself and does not follow a link, so callers pass the path of the
  // real file.
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return std::nullopt;
  // The mask drops the file type and keeps the permission bits: 0100640 becomes 0640.
  return Entry{info.st_ino, info.st_mode & 07777, info.st_uid};
}

std::string Contents(const std::string& path) {
  std::string bytes;
  platform::ReadWholeFile(path, bytes);
  return bytes;
}

// A directory is listed in no fixed order; sorting makes two listings comparable.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

enum class Folder { kOpen, kReadOnly };
enum class Way { kReplaced, kInPlace, kRefused };

struct Case {
  const char* name;
  Folder folder;
  mode_t file_mode;
  bool through_link;  // Tarvel.ini is a link to real.ini beside it
  std::string before;
  std::string after;
  Way way;
};

// In the last case the folder would accept a new file, so the refusal has to come from the file's
// own mode.
const Case kCases[] = {
    {"open folder: replaced, permissions kept", Folder::kOpen, 0640, false, "[A]\r\nK=1\r\n", "[A]\r\nK=2\r\n",
     Way::kReplaced},
    {"open folder: a file open to all stays open to all", Folder::kOpen, 0666, false, "x", "y", Way::kReplaced},
    {"read-only folder, writable file: rewritten in place", Folder::kReadOnly, 0666, false, "[A]\r\nK=1\r\n",
     "[A]\r\nK=1\r\n[WindowPos]\r\nTop=5\r\n", Way::kInPlace},
    {"in place and shorter: the old tail is cut", Folder::kReadOnly, 0666, false, std::string(5000, 'o'), "short",
     Way::kInPlace},
    {"in place to empty", Folder::kReadOnly, 0666, false, "old", "", Way::kInPlace},
    {"in place through a link: the target is rewritten", Folder::kReadOnly, 0666, true, "old", "new",
     Way::kInPlace},
    {"read-only folder, read-only file: refused", Folder::kReadOnly, 0444, false, "old", "new", Way::kRefused},
    // Only when run as root, so that the store runs as another user than the file's owner.
    {"read-only folder, file only its owner may write: refused", Folder::kReadOnly, 0644, false, "old", "new",
     Way::kRefused},
    {"open folder, read-only file: refused", Folder::kOpen, 0444, false, "old", "new", Way::kRefused},
};

TEST(SettingsStore, ReplacesWhereItCanRewritesInPlaceWhereOnlyThatWorks) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Without root the child stays the file's owner, who may write to 0644, so the expected
    // refusal could not happen.
    if (c.file_mode == 0644 && geteuid() != 0) continue;
    testing_support::TempFolder temp;
    ASSERT_FALSE(temp.dir.empty());
    const std::string folder = temp.dir + "program";
    const std::string path = folder + "/Tarvel.ini";
    const std::string file = c.through_link ? folder + "/real.ini" : path;
    ASSERT_TRUE(fs::create_directory(folder));
    // Others need search permission here, or the unprivileged child could not reach the folder
    // inside.
    fs::permissions(temp.dir, fs::perms::owner_all | fs::perms::others_exec);
    ASSERT_TRUE(platform::WriteWholeFile(file, c.before));
    if (c.through_link) fs::create_symlink("real.ini", path);
    ASSERT_EQ(chmod(file.c_str(), c.file_mode), 0);
    // The folder is closed last, since the file and the link must be created first. chmod sets the
    // exact mode whatever the umask is.
    ASSERT_EQ(chmod(folder.c_str(), c.folder == Folder::kOpen ? 0777 : 0555), 0);
    const std::optional<Entry> before = EntryOf(file);
    const std::vector<std::string> names = Names(folder);

    // A read-only folder stops only an unprivileged user; an open one is stored in as ourselves.
    auto store = [&] { return platform::StoreSettingsFile(path, c.after); };
    const int stored = c.folder == Folder::kReadOnly ? AsUnprivileged(store) : store() ? 1 : 0;
    // This comes before the assertions, because a failing one leaves the test and a read-only
    // folder would keep its files from being removed.
    chmod(folder.c_str(), 0700);
    ASSERT_NE(stored, 2) << "could not become an unprivileged user";
    EXPECT_EQ(stored == 1, c.way != Way::kRefused);
    EXPECT_EQ(Contents(path), c.way == Way::kRefused ? c.before : c.after);
    const std::optional<Entry> after = EntryOf(file);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->mode, before->mode);
    EXPECT_EQ(after->owner, before->owner);
    // A refused store must keep the inode too, so only a replacement may change it.
    EXPECT_EQ(after->inode == before->inode, c.way != Way::kReplaced);
    EXPECT_EQ(Names(folder), names) << "a name was added or lost";
    if (c.through_link) {
      // Reading through the path would give the new bytes even if a plain file had taken the
      // link's place, so the link is checked itself.
      EXPECT_TRUE(fs::is_symlink(path));
    }
  }
}

// The whole placement store, as the window makes it, into a settings file the user may write
// in a folder that takes no new files.
TEST(SettingsStore, PlacementStoredInAFolderThatRefusesNewFiles) {
  testing_support::TempFolder temp;
  ASSERT_FALSE(temp.dir.empty());
  const std::string path = temp.dir + "Tarvel.ini";
  ASSERT_TRUE(platform::WriteWholeFile(path, "[General]\r\nSaveWindowPos=1\r\n"));
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(chmod(temp.dir.c_str(), 0555), 0);
  const int stored = AsUnprivileged([&] { return WriteWindowPos(path, {.Left = 1, .Top = 2, .Width = 3, .Height = 4}); });
  chmod(temp.dir.c_str(), 0700);
  ASSERT_NE(stored, 2) << "could not become an unprivileged user";
  EXPECT_EQ(stored, 1);
  // The old section stays as it was and the new one is appended, with its keys in the order Top,
  // Left, Height, Width and not in that of the initializer above.
  EXPECT_EQ(Contents(path), "[General]\r\nSaveWindowPos=1\r\n[WindowPos]\r\nTop=2\r\nLeft=1\r\nHeight=4\r\nWidth=3\r\n");
}

}  // namespace
