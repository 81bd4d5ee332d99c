// The Windows platform layer against the real system (under Wine in our runs): paths, whole
// files, standard input through ReadFile, the view text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <windows.h>

#include "launcher_win32.h"
#include "program_folder_win32.h"
#include "platform/file_io.h"
#include "platform/launch_context.h"
#include "platform/process_start.h"
#include "platform/stdin_reader.h"
#include "text/extract_file_path.h"

namespace {

using platform::FileRead;

struct PathCase {
  const char* name;
  std::string path;
  std::string directory;
};

// The lead-byte test is passed in, so the cases give the same result whatever the system's code
// page is.
TEST(ExtractFilePath, CutsAfterTheLastBackslashOrColonOutsideDoubleByteCharacters) {
  // Shift-JIS, where the second byte of U+8868 is 0x5C, the backslash.
  auto shift_jis = [](unsigned char byte) { return IsDBCSLeadByteEx(932, byte) != FALSE; };
  // The separator stays in the result, and only a backslash or colon counts: C:/tools/tarvel.exe
  // is cut after the colon. In the trail byte case the last 0x5C belongs to a double-byte
  // character, so the cut falls after the backslash before the x. The lead byte at the end has no
  // partner to skip.
  const PathCase cases[] = {
      {"full path", "C:\\tools\\tarvel.exe", "C:\\tools\\"},
      {"drive and name only", "C:tarvel.exe", "C:"},
      {"no separator", "tarvel.exe", ""},
      {"UNC path", "\\\\server\\share\\tarvel.exe", "\\\\server\\share\\"},
      {"a slash is no separator", "C:/tools/tarvel.exe", "C:"},
      {"trail byte 0x5C is not a separator", "C:\\\x95\x5C\\x\x95\x5Ctarvel.exe", "C:\\\x95\x5C\\"},
      {"a lead byte at the very end", "C:\\a\\b\x95", "C:\\a\\"},
      {"ends in a separator", "C:\\tools\\", "C:\\tools\\"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::ExtractFilePath(c.path, shift_jis), c.directory);
  }
  // In a single-byte code page the same bytes are two characters, the second a separator.
  EXPECT_EQ(text::ExtractFilePath("C:\\\x95\x5Cx", [](unsigned char) { return false; }), "C:\\\x95\x5C");
}

class WholeFiles : public testing_support::TempFolderTest {
 protected:
  // The result code is dropped, so a missing file and an empty one both read as an empty string;
  // tests that care check the write or the code themselves.
  std::string Read(const std::string& path) {
    std::string bytes;
    platform::ReadWholeFile(path, bytes);
    return bytes;
  }
};

TEST_F(WholeFiles, WriteReplacesWithExactBytesAndLeavesNoSibling) {
  const std::string path = folder_ + "x_LOG.txt";
  // The length is given because the text holds a NUL: 4 letters, CR, LF, NUL, 0xFF and 0x1A make 9
  // bytes. Text-mode reading would turn CR LF into LF and stop at 0x1A.
  const std::string first("line\r\n\0\xff\x1a", 9);
  ASSERT_TRUE(platform::WriteWholeFile(path, first));
  EXPECT_EQ(Read(path), first);
  // Writing nothing over 9 bytes shows that the old content is replaced, not overwritten from the
  // start.
  ASSERT_TRUE(platform::WriteWholeFile(path, ""));
  EXPECT_EQ(Read(path), "");
  EXPECT_EQ(FileCount(), 1);
}

TEST_F(WholeFiles, ReadTellsWhatItFound) {
  // Filled beforehand, so the check below proves that a failed read empties the string.
  std::string bytes = "stale";
  EXPECT_EQ(platform::ReadWholeFile(folder_ + "none.ini", bytes), FileRead::kMissing);
  EXPECT_EQ(bytes, "");
  // A missing folder on the way counts as a missing file, although Windows reports the two with
  // different error codes.
  EXPECT_EQ(platform::ReadWholeFile(folder_ + "no\\such\\folder.ini", bytes), FileRead::kMissing);
  EXPECT_EQ(platform::ReadWholeFile(folder_, bytes), FileRead::kNotAFile);
  EXPECT_EQ(platform::ReadWholeFile("NUL", bytes), FileRead::kNotAFile);
  ASSERT_TRUE(platform::WriteWholeFile(folder_ + "a.ini", std::string(200000, 'a')));
  EXPECT_EQ(platform::ReadWholeFile(folder_ + "a.ini", bytes), FileRead::kRead);
  EXPECT_EQ(bytes.size(), 200000u);
}

TEST_F(WholeFiles, FailuresChangeNothing) {
  ASSERT_TRUE(CreateDirectoryA((folder_ + "dir").c_str(), nullptr));
  EXPECT_FALSE(platform::WriteWholeFile(folder_ + "dir", "a"));
  EXPECT_FALSE(platform::WriteWholeFile(folder_ + "no\\such\\x.txt", "a"));
  const std::string locked = folder_ + "Tarvel.ini";
  ASSERT_TRUE(platform::WriteWholeFile(locked, "[General]\r\n"));
  ASSERT_TRUE(SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  // The refused replacement must leave the old text whole. The same call succeeds once the
  // attribute is cleared, which pins the refusal on the read-only flag.
  EXPECT_FALSE(platform::ReplaceWholeFile(locked, "changed"));
  EXPECT_EQ(Read(locked), "[General]\r\n");
  SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(platform::ReplaceWholeFile(locked, "changed"));
  EXPECT_EQ(Read(locked), "changed");
  EXPECT_EQ(FileCount(), 1);
}

// Standard input as the process would find it at start: the handle is set, then captured.
std::optional<std::string> ReadStdInFrom(HANDLE handle) {
  HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, handle);
  const platform::ProcessLaunch launch = platform::CaptureLaunch(0, nullptr);
  std::string text;
  const bool ok = platform::ReadStdInLines(launch.start, [&text](std::string_view piece) { text += piece; });
  SetStdHandle(STD_INPUT_HANDLE, saved);
  if (!ok) return std::nullopt;
  return text;
}

TEST(StdInReader, ReadsAPipeToItsWritersEndInPieces) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 4096));
  // The pipe is asked for 4096 bytes of room and 500,105 are written, so writing on the reading
  // thread could block before any read began.
  std::thread writer([write] {
    const std::string piece = std::string(5000, 'p') + "\r";
    DWORD n = 0;
    // Each write is 5001 bytes and ends in a CR; the last of these CRs meets its LF only in the
    // next write. The reader must therefore carry a CR over from one piece to the next.
    for (int i = 0; i < 100; ++i) WriteFile(write, piece.data(), static_cast<DWORD>(piece.size()), &n, nullptr);
    WriteFile(write, "\nlast", 5, &n, nullptr);
    // The pipe ends only when its last write handle closes; without this the reader would wait
    // forever.
    CloseHandle(write);
  });
  const std::optional<std::string> text = ReadStdInFrom(read);
  writer.join();
  CloseHandle(read);
  ASSERT_TRUE(text.has_value());
  // Every lone CR dropped, the one before the LF taken as part of CR LF.
  EXPECT_EQ(*text, std::string(500000, 'p') + "\r\nlast\r\n");
}

TEST(StdInReader, NoHandleAndAFailingHandleGiveNothing) {
  EXPECT_EQ(ReadStdInFrom(nullptr), std::nullopt);
  EXPECT_EQ(ReadStdInFrom(INVALID_HANDLE_VALUE), std::nullopt);
  // A handle opened for writing only: every read fails.
  const std::string folder = testing_support::MakeTempFolder();
  HANDLE file = CreateFileA((folder + "w.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_EQ(ReadStdInFrom(file), std::nullopt);
  CloseHandle(file);
  testing_support::RemoveFolder(folder);
}

TEST(StdInReader, ExpectsWhatADiskFileHoldsFromItsOffset) {
  const std::string folder = testing_support::MakeTempFolder();
  const std::string path = folder + "in.txt";
  ASSERT_TRUE(platform::WriteWholeFile(path, "0123456789a\nb"));
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFilePointer(file, 10, nullptr, FILE_BEGIN);
  HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, file);
  EXPECT_EQ(platform::ExpectedStdInSize(platform::CaptureLaunch(0, nullptr).start), 3u);
  SetStdHandle(STD_INPUT_HANDLE, saved);
  EXPECT_EQ(ReadStdInFrom(file), std::optional<std::string>("a\r\nb\r\n"));
  CloseHandle(file);
  testing_support::RemoveFolder(folder);
}

// Copy as command for cmd starts the program that was launched: by the line's own word where
// cmd finds this program by it (its full path here), else by its full path with a rem naming
// the word (a name nothing answers to, or another program's, as cmd.exe on PATH is).
TEST(CopyAsCommand, CmdKeepsTheWordOnlyWhereCmdFindsThisProgramByIt) {
  platform::ProcessLaunch launch = platform::CaptureLaunch(0, nullptr);
  char self[MAX_PATH * 4] = {};
  ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  launch.start.params = {self};
  launch.start.environment = {"PATH=C:\\windows\\system32", "PATHEXT=.COM;.EXE"};
  struct Case {
    const char* name;
    std::string line;
    bool by_path;
  };
  const Case cases[] = {
      {"its own full path, quoted", "\"" + std::string(self) + "\" a", false},
      {"a name nothing answers to", "no-such-program-here a", true},
      {"another program's name", "cmd a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    launch.start.raw_command_line = c.line;
    const std::string copied = platform::LaunchCommandForShell(launch);
    const std::string by_path = "\"" + std::string(self) + "\" a & rem started as ";
    EXPECT_EQ(copied.find(by_path) != std::string::npos, c.by_path) << copied;
    EXPECT_EQ(copied.rfind("cd /d \"", 0), 0u) << copied;
  }
}

}  // namespace
