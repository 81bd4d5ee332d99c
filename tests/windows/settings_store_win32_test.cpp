// Storing the settings file on Windows (under Wine in our runs): a replacement keeps the old
// file's attributes, a read-only file stays as it is, and a rewrite in place keeps the file
// itself. Wine grants every folder to its user, so the folder that refuses new files, which
// picks the rewrite in place, is not provoked here; the rewrite itself is.
#include <gtest/gtest.h>

#include <string>
#include <windows.h>

#include "launcher_win32.h"
#include "program_folder_win32.h"
#include "platform/file_io.h"
#include "platform/settings_store.h"

namespace {

class SettingsStoreWin32 : public testing_support::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    path_ = folder_ + "Tarvel.ini";
  }

  std::string Read() const {
    std::string bytes;
    platform::ReadWholeFile(path_, bytes);
    return bytes;
  }
  DWORD Attributes() const { return GetFileAttributesA(path_.c_str()); }
  // The file system's own number for the file under the name: the same after an in-place
  // rewrite, a new one after a replacement.
  ULONGLONG FileIndex() const {
    HANDLE file = CreateFileA(path_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info {};
    const bool ok = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return ok ? (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow : 0;
  }

  std::string path_;
};

TEST_F(SettingsStoreWin32, ReplacementKeepsTheAttributes) {
  // The archive bit is left out: the system sets it on every changed file.
  const DWORD kinds[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_NORMAL};
  for (const DWORD kept : kinds) {
    SCOPED_TRACE(kept);
    ASSERT_TRUE(platform::WriteWholeFile(path_, "[General]\r\n"));
    ASSERT_TRUE(SetFileAttributesA(path_.c_str(), kept));
    EXPECT_TRUE(platform::StoreSettingsFile(path_, "[General]\r\n[WindowPos]\r\nTop=1\r\n"));
    EXPECT_EQ(Read(), "[General]\r\n[WindowPos]\r\nTop=1\r\n");
    EXPECT_EQ(Attributes() & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), kept & ~FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(FileCount(), 1);
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(SettingsStoreWin32, ReadOnlyStaysAndMissingIsMade) {
  EXPECT_TRUE(platform::StoreSettingsFile(path_, "new"));
  EXPECT_EQ(Read(), "new");
  ASSERT_TRUE(SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(platform::StoreSettingsFile(path_, "changed"));
  EXPECT_EQ(Read(), "new");
  EXPECT_EQ(FileCount(), 1);
  SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_FALSE(platform::StoreSettingsFile(folder_ + "no\\such\\Tarvel.ini", "x"));
}

TEST_F(SettingsStoreWin32, RewriteInPlaceKeepsTheFileItself) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"longer", "[A]\r\n", "[A]\r\n[WindowPos]\r\nTop=1\r\n"},
      {"shorter: the old tail is cut", std::string(70000, 'o'), "short"},
      {"to empty", "old", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::WriteWholeFile(path_, c.before));
    ASSERT_TRUE(SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_HIDDEN));
    const ULONGLONG index = FileIndex();
    EXPECT_TRUE(platform::RewriteFileInPlace(path_, c.after));
    EXPECT_EQ(Read(), c.after);
    EXPECT_EQ(FileIndex(), index);
    EXPECT_TRUE(Attributes() & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(FileCount(), 1);
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  EXPECT_FALSE(platform::RewriteFileInPlace(folder_ + "missing.ini", "x"));
  EXPECT_FALSE(platform::RewriteFileInPlace(folder_, "x"));
}

}  // namespace
