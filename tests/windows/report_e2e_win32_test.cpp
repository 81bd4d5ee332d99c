// End to end on Windows: the built program (each of its kinds, see program_kind.h) started by
// our own launcher with exact raw command lines, so the command-line row and the splitting are
// checked on real raw lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

#include "launcher_win32.h"
#include "program_kind.h"
#include "program_folder_win32.h"
#include "support/expected_report.h"

namespace {

using testing_support::BuiltProgram;
using testing_support::ExpectedReport;
using testing_support::FilesIn;
using testing_support::Launch;
using testing_support::LaunchResult;
using testing_support::Lines;
using testing_support::ProgramUnderTest;
using testing_support::RunProgram;

// Writes the report to standard output and ends by itself, with or without a display.
constexpr char kQuietSettings[] = "[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=1\r\n";

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The environment section of a report, entry by entry.
std::vector<std::string> EnvironmentSeen(const std::string& report) {
  std::vector<std::string> entries;
  const std::string head = "* Environment:\r\n";
  size_t at = report.find(head);
  if (at == std::string::npos) return entries;
  at += head.size();
  for (size_t end; (end = report.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::string entry = report.substr(at, end - at);
    if (entry == "* StdIn:") break;
    entries.push_back(entry);
  }
  return entries;
}

// The entries a child gets: exactly the block it was given. Wine appends its own entries
// (WINE..., SystemDrive, SystemRoot) to every block; Windows adds nothing.
void ExpectGivenEnvironment(const std::vector<std::string>& seen, const std::vector<std::string>& given) {
  ASSERT_GE(seen.size(), given.size());
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + static_cast<long>(given.size())), given);
  for (size_t i = given.size(); i < seen.size(); ++i) {
    EXPECT_TRUE(UnderWine() && (seen[i].rfind("WINE", 0) == 0 || seen[i].rfind("SystemDrive=", 0) == 0 ||
                                seen[i].rfind("SystemRoot=", 0) == 0))
        << seen[i];
  }
}

// The whole content of an open file, or "<missing>" when it could not be opened.
std::string ReadAllFrom(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char block[4096];
  DWORD n = 0;
  while (ReadFile(file, block, sizeof block, &n, nullptr) && n > 0) bytes.append(block, n);
  CloseHandle(file);
  return bytes;
}

std::string ReadFileBytes(const std::string& path) {
  return ReadAllFrom(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

// A copy of the program under test in a folder of its own, so its settings and side files are the test's.
class TarvelRun : public testing_support::ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    if (HasFatalFailure()) return;
    Settings(kQuietSettings);
    // A 32-bit program needs WOW64 (or Wine's 32-bit part), which a system may lack.
    if (ProgramUnderTest().bits32 && !testing_support::CanStart(program_)) {
      GTEST_SKIP() << program_ << ": this system cannot start 32-bit programs";
    }
  }
  LaunchResult Start(const std::string& line, const std::vector<std::string>& environment,
                     const std::optional<std::string>& input) {
    Launch launch;
    launch.program = program_;
    launch.command_line = line;
    launch.environment = environment;
    launch.stdin_bytes = input;
    return RunProgram(launch);
  }
};

struct LineCase {
  const char* name;
  std::string line;                 // exactly as the launcher hands it over
  std::vector<std::string> params;  // parameters 1 to N
};

TEST_F(TarvelRun, ReportsTheRawLineAndSplitsItByTheRules) {
  const LineCase cases[] = {
      {"unquoted program name alone", "tarvel.exe", {}},
      {"empty line", "", {}},
      {"quoted program name with spaces", "\"C:\\my tools\\tarvel.exe\" first", {"first"}},
      {"spaces and tabs between arguments", "tarvel  a \t b\t\tc ", {"a", "b", "c"}},
      {"quotes open stretches inside a token", "tarvel \"b c\" d\"e f\"g", {"b c", "de fg"}},
      {"a quoted space", "tarvel \" \"", {" "}},
      {"empty pairs are swallowed", "tarvel \"\" a \"\"\"\"b", {"a", "b"}},
      {"a backslash before a quote escapes nothing", "tarvel a\\\"b c\" d", {"a\\b c", "d"}},
      {"backslashes at the end stay", "tarvel C:\\dir\\ \"C:\\dir 2\\\\\"", {"C:\\dir\\", "C:\\dir 2\\\\"}},
      {"what the C run-time would escape stays", "tarvel \\\"x\\\"", {"\\x\\"}},
      {"a lone quote at the end ends the list", "tarvel a \"", {"a"}},
      {"bytes above 127 pass", "tarvel \xe9t\xe9 \"\x80 x\"", {"\xe9t\xe9", "\x80 x"}},
  };
  const std::vector<std::string> environment = {"A=1", "B=two words", "=C:=C:\\x", "LAST=\xe9"};
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchResult run = Start(c.line, environment, std::string("l1\nl2\r\nl3"));
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_code, 0u);
    std::vector<std::string> params = {program_};
    params.insert(params.end(), c.params.begin(), c.params.end());
    const std::vector<std::string> seen = EnvironmentSeen(run.stdout_bytes);
    ExpectGivenEnvironment(seen, environment);
    // Wine puts the program's quoted path into an empty line; Windows hands it over empty.
    const std::string line = c.line.empty() && UnderWine() ? "\"" + program_ + "\"" : c.line;
    EXPECT_EQ(run.stdout_bytes, ExpectedReport(line, params, seen, "l1\r\nl2\r\nl3\r\n"));
  }
}

struct InputCase {
  const char* name;
  std::optional<std::string> input;
  std::string text;  // the StdIn section
};

TEST_F(TarvelRun, ReadsStandardInputByTheLineRules) {
  const InputCase cases[] = {
      {"no standard-input handle", std::nullopt, ""},
      {"empty input", std::string(), ""},
      {"a lone CR is dropped, CR LF and LF end lines", std::string("a\rb\r\nc\n\nd"), "ab\r\nc\r\n\r\nd\r\n"},
      {"byte 26 at a line start ends the input", std::string("a\n\x1a" "b\nc\n"), "a\r\n"},
      {"a NUL stays in the bytes", std::string("x\0y\n", 4), std::string("x\0y\r\n", 5)},
      {"a large input arrives whole", std::string(3 << 20, 'z') + "\n", std::string(3 << 20, 'z') + "\r\n"},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchResult run = Start("tarvel", {"A=1"}, c.input);
    ASSERT_TRUE(run.started);
    const std::vector<std::string> seen = EnvironmentSeen(run.stdout_bytes);
    ExpectGivenEnvironment(seen, {"A=1"});
    EXPECT_TRUE(run.stdout_bytes == ExpectedReport("tarvel", {program_}, seen, c.text))
        << run.stdout_bytes.substr(0, 400);
  }
}

TEST_F(TarvelRun, SideFilesShareOneStampAndHoldTheirSections) {
  Settings(std::string(kQuietSettings) + "File=1\r\n[SaveToFile]\r\nParams=1\r\nEnvironment=1\r\nStdInput=1\r\n");
  LaunchResult run = Start("tarvel \"a b\" c", {"K=v"}, std::string());
  ASSERT_TRUE(run.started);
  std::vector<std::string> outputs;
  for (const std::string& name : FilesIn(folder_)) {
    if (name != ProgramUnderTest().name && name != "Tarvel.ini") outputs.push_back(name);
  }
  ASSERT_EQ(outputs.size(), 4u);
  const std::string stamp = outputs[0].substr(0, 19);
  EXPECT_EQ(outputs[0].size(), 27u) << outputs[0];
  EXPECT_EQ(ReadFileBytes(folder_ + stamp + "_PAR.txt"), Lines({program_, "a b", "c"}));
  const std::vector<std::string> seen = EnvironmentSeen(run.stdout_bytes);
  ExpectGivenEnvironment(seen, {"K=v"});
  EXPECT_EQ(ReadFileBytes(folder_ + stamp + "_ENV.txt"), Lines(seen));
  EXPECT_EQ(ReadFileBytes(folder_ + stamp + "_SIN.txt"), "");
  EXPECT_EQ(ReadFileBytes(folder_ + stamp + "_LOG.txt"), run.stdout_bytes);
  EXPECT_EQ(run.stdout_bytes, ExpectedReport("tarvel \"a b\" c", {program_, "a b", "c"}, seen, ""));
}

// [SaveToFile] Keep: every launch beyond the newest two goes with all six kinds of its files;
// a user's files, other suffixes and a folder under a launch's name stay as they are.
TEST_F(TarvelRun, KeepRemovesTheOldestLaunchesWholeAndNothingElse) {
  Settings(std::string(kQuietSettings) +
           "File=1\r\n[Report]\r\nChanges=1\r\n[SaveToFile]\r\nParams=1\r\nEnvironment=1\r\nStdInput=1\r\n"
           "Context=1\r\nRecord=1\r\nKeep=2\r\n");
  const std::vector<std::pair<std::string, std::string>> user_files = {
      {"notes.txt", "mine"}, {"19990101_000000_000_PAR.txt.bak", "a backup"}, {"x19990101_000000_000_LOG.txt", "x"}};
  for (const auto& [name, bytes] : user_files) ASSERT_TRUE(testing_support::WriteFileBytes(folder_ + name, bytes));
  ASSERT_TRUE(CreateDirectoryA((folder_ + "19990101_000000_001_PAR.txt").c_str(), nullptr));
  ASSERT_TRUE(testing_support::WriteFileBytes(folder_ + "19990101_000000_004_PAR.txt", "old\r\n"));
  ASSERT_TRUE(testing_support::WriteFileBytes(folder_ + "19990101_000000_004_RUN.json", "{}"));
  LaunchResult last;
  for (const char* line : {"tarvel one", "tarvel two", "tarvel three"}) {
    last = Start(line, {"A=1"}, std::string("in\r\n"));
    ASSERT_TRUE(last.started);
  }
  std::map<std::string, std::vector<std::string>> launches;  // stamp: its regular files' suffixes
  for (const std::string& name : FilesIn(folder_)) {
    const DWORD attributes = GetFileAttributesA((folder_ + name).c_str());
    if ((name.size() == 27 || name.size() == 28) && name[8] == '_' && name[15] == '_' && name[19] == '_' &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && name.find('.', 20) == name.rfind('.')) {
      launches[name.substr(0, 19)].push_back(name.substr(19));
    }
  }
  ASSERT_EQ(launches.size(), 2u);
  const std::vector<std::string> every = {"_CTX.txt", "_ENV.txt", "_LOG.txt", "_PAR.txt", "_RUN.json", "_SIN.txt"};
  for (auto& [stamp, kinds] : launches) {
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, every) << stamp;
  }
  EXPECT_NE(last.stdout_bytes.find("\r\nCompared with: " + launches.begin()->first + "_RUN.json, "), std::string::npos)
      << last.stdout_bytes.substr(0, 600);
  for (const auto& [name, bytes] : user_files) EXPECT_EQ(ReadFileBytes(folder_ + name), bytes) << name;
  EXPECT_NE(GetFileAttributesA((folder_ + "19990101_000000_001_PAR.txt").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // The launch index beside the records names the two kept and the ones removed since.
  EXPECT_EQ(ReadFileBytes(folder_ + "Tarvel_RUN.index").rfind("tarvel-launch-index 1 ", 0), 0u);
}

TEST_F(TarvelRun, WithoutSettingsNoFileIsWritten) {
  DeleteFileA((folder_ + "Tarvel.ini").c_str());
  // Headless without a display, or a window that stays open until it is ended from here:
  // either way the defaults write no file.
  Launch launch;
  launch.program = program_;
  launch.command_line = "tarvel";
  launch.environment = {"A=1"};
  launch.stdin_bytes = std::string();
  LaunchResult run = RunProgram(launch, 3000);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{ProgramUnderTest().name});
}

// What a 64-bit launcher's block becomes for the program: a 32-bit program on 64-bit Windows
// gets WOW64's view (x86, the 64-bit architecture kept in PROCESSOR_ARCHITEW6432, the x86
// program folders), a 64-bit program the block as it was given.
TEST_F(TarvelRun, HandsTheEnvironmentOfTheProgramsBitness) {
  const std::vector<std::string> given = {
      "A=1",
      "CommonProgramFiles=C:\\Program Files\\Common Files",
      "CommonProgramFiles(x86)=C:\\Program Files (x86)\\Common Files",
      "PROCESSOR_ARCHITECTURE=AMD64",
      "ProgramFiles=C:\\Program Files",
      "ProgramFiles(x86)=C:\\Program Files (x86)",
  };
  std::vector<std::string> expected = given;
  if (ProgramUnderTest().bits32) {
    expected = {
        "A=1",
        "CommonProgramFiles=C:\\Program Files (x86)\\Common Files",
        "CommonProgramFiles(x86)=C:\\Program Files (x86)\\Common Files",
        "PROCESSOR_ARCHITECTURE=x86",
        "PROCESSOR_ARCHITEW6432=AMD64",
        "ProgramFiles=C:\\Program Files (x86)",
        "ProgramFiles(x86)=C:\\Program Files (x86)",
    };
  }
  LaunchResult run = Start("tarvel", given, std::nullopt);
  ASSERT_TRUE(run.started);
  std::vector<std::string> seen;
  for (const std::string& entry : EnvironmentSeen(run.stdout_bytes)) {
    // Wine's own entries, as everywhere (ExpectGivenEnvironment).
    const bool wine = UnderWine() && (entry.rfind("WINE", 0) == 0 || entry.rfind("SystemDrive=", 0) == 0 ||
                                      entry.rfind("SystemRoot=", 0) == 0);
    if (!wine) seen.push_back(entry);
  }
  std::sort(seen.begin(), seen.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
}

struct CmdCase {
  const char* name;
  std::string command;      // after cmd /c, with the program's quoted path in place of @
  std::string before;       // what cmd writes before the report
  std::string report_has;   // in the report
  std::string report_ends;  // the report's end
  std::string after;        // what cmd writes after it
};

// cmd waits for a console program, so what comes after it on the line comes after its report
// on the pipe; in a pipeline its standard input is what the left side wrote.
TEST_F(TarvelRun, CmdWaitsForTheConsoleProgramAndItsReportArrivesInOrder) {
  if (!ProgramUnderTest().console) GTEST_SKIP() << "cmd waits only for console programs";
  const CmdCase cases[] = {
      {"between two commands", "echo before& @ a b& echo after", "before\r\n", "\r\nParam 1: a\r\nParam 2: b\r\n",
       "\r\n* StdIn:\r\n", "after\r\n"},
      {"right of a pipe", "echo x| @ a", "", "\r\nParam 1: a\r\n", "\r\n* StdIn:\r\nx\r\n", ""},
  };
  char system[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryA(system, sizeof system), 0u);
  for (const CmdCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string command = c.command;
    command.replace(command.find('@'), 1, "\"" + program_ + "\"");
    Launch launch;
    launch.program = std::string(system) + "\\cmd.exe";
    launch.command_line = "cmd /c " + command;
    launch.environment = {"A=1"};
    LaunchResult run = RunProgram(launch);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_code, 0u);
    const std::string& out = run.stdout_bytes;
    ASSERT_GE(out.size(), c.before.size() + c.after.size()) << out;
    EXPECT_EQ(out.substr(0, c.before.size()), c.before) << out;
    EXPECT_EQ(out.substr(out.size() - c.after.size()), c.after) << out;
    const std::string report = out.substr(c.before.size(), out.size() - c.before.size() - c.after.size());
    EXPECT_EQ(report.rfind("* Commandline: ", 0), 0u) << out;
    EXPECT_NE(report.find(c.report_has), std::string::npos) << out;
    EXPECT_TRUE(report.size() >= c.report_ends.size() &&
                report.substr(report.size() - c.report_ends.size()) == c.report_ends)
        << out;
  }
}

// On a console the report reads as its characters, as cmd's echo in the same console shows
// them ("café" in code page 1252, whatever code page the console takes bytes in); to a pipe
// or a file the bytes stay as they are (the tables above). The program shares a console of the
// test's own, whose screen is then read back as characters.
TEST_F(TarvelRun, OnAConsoleTheReportReadsAsItsCharacters) {
  if (!ProgramUnderTest().console) GTEST_SKIP() << "a GUI program writes to no console of its own";
  if (GetACP() != 1252) GTEST_SKIP() << "the row is written for code page 1252";
  FreeConsole();
  if (!AllocConsole()) GTEST_SKIP() << "no console can be made here: " << GetLastError();
  // Bytes written to it are read in the OEM code page, where 0xE9 is another character.
  SetConsoleOutputCP(437);
  HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  STARTUPINFOA start{};
  start.cb = sizeof start;
  std::string line = "tarvelc caf\xe9";
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(program_.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                             &process));
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen, &info)) {
    CloseHandle(screen);
    FreeConsole();
    GTEST_SKIP() << "this console keeps no screen to read back (Wine without a display)";
  }
  std::wstring shown;
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    std::wstring text(static_cast<size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(text.size()), COORD{0, row}, &read);
    text.resize(read);
    shown += text.substr(0, text.find_last_not_of(L' ') + 1) + L"\n";
  }
  CloseHandle(screen);
  FreeConsole();
  std::string shown_utf8(shown.size() * 3, '\0');
  shown_utf8.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, shown.data(), static_cast<int>(shown.size()),
                                                            shown_utf8.data(), static_cast<int>(shown_utf8.size()),
                                                            nullptr, nullptr)));
  EXPECT_NE(shown.find(L"\nParam 1: caf\u00e9\n"), std::wstring::npos) << shown_utf8;
}

// A program folder named by wide functions alone: outside the ANSI code page, or longer than
// the plain names reach. The test's own helpers go through \\?\ names, which reach both.
std::wstring Reach(const std::wstring& path) { return L"\\\\?\\" + path; }

std::wstring WideOfAnsi(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                    static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return wide;
}

std::string AnsiOf(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::vector<std::wstring> WideFilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Reach(folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::string ReadWideFile(const std::wstring& path) {
  return ReadAllFrom(CreateFileW(Reach(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

void RemoveWideFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Reach(folder + L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveWideFolder(folder + name + L"\\");
      } else {
        DeleteFileW(Reach(folder + name).c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(Reach(folder).c_str());
}

struct FolderCase {
  const char* name;
  std::wstring below;  // the program's folder below a fresh temporary one, with its separator
};

// The settings are read and the side files written with their stamp beside the program, an
// earlier record found there; Param 0 stays the ANSI name; the working directory gets nothing.
TEST(ProgramFolder, HoldsSettingsAndStampedFilesWhateverItsName) {
  const std::string base = testing_support::MakeTempFolder();
  ASSERT_FALSE(base.empty());
  const std::string working = base + "working\\";
  ASSERT_TRUE(CreateDirectoryA(working.c_str(), nullptr));
  // 240 characters: the program's own path still within MAX_PATH, its stamped files beyond it.
  std::wstring deep;
  for (size_t left = 240 - WideOfAnsi(base).size(); left > 1;) {
    size_t part = std::min<size_t>(100, left - 1);
    if (left - part - 1 == 1) --part;  // no folder name of no characters at the end
    deep += std::wstring(part, L'd') + L"\\";
    left -= part + 1;
  }
  const FolderCase cases[] = {
      {"Cyrillic, outside code page 1252", L"\x0418\x0432\x0430\x043d\\"},
      {"Japanese", L"\x65e5\x672c\x8a9e\\"},
      {"a path of 233 characters and more", deep},
  };
  const std::string settings = std::string(kQuietSettings) +
                               "File=1\r\n[Report]\r\nChanges=1\r\n[SaveToFile]\r\nRecord=1\r\n";
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring folder = WideOfAnsi(base) + c.below;
    for (size_t at = WideOfAnsi(base).size(); (at = folder.find(L'\\', at)) != std::wstring::npos; ++at) {
      CreateDirectoryW(Reach(folder.substr(0, at)).c_str(), nullptr);
    }
    const std::wstring program = folder + L"tarvel.exe";
    ASSERT_TRUE(CopyFileW(WideOfAnsi(BuiltProgram()).c_str(), Reach(program).c_str(), FALSE)) << GetLastError();
    HANDLE ini = CreateFileW(Reach(folder + L"Tarvel.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(ini, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(ini, settings.data(), static_cast<DWORD>(settings.size()), &written, nullptr);
    CloseHandle(ini);

    Launch launch;
    launch.wide_program = program;
    launch.command_line = "tarvel a";
    launch.environment = {"A=1"};
    launch.current_directory = working;
    const LaunchResult first = RunProgram(launch);
    const LaunchResult second = RunProgram(launch);
    ASSERT_TRUE(first.started && second.started);
    EXPECT_NE(second.stdout_bytes.find("\r\nParam 0: " + AnsiOf(program) + "\r\n"), std::string::npos)
        << second.stdout_bytes.substr(0, 300);

    std::vector<std::wstring> logs, records;
    for (const std::wstring& name : WideFilesIn(folder)) {
      if (name.size() == 27 && name.ends_with(L"_LOG.txt")) logs.push_back(name);
      if (name.size() == 28 && name.ends_with(L"_RUN.json")) records.push_back(name);
    }
    std::sort(logs.begin(), logs.end());
    std::sort(records.begin(), records.end());
    ASSERT_EQ(logs.size(), 2u);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(ReadWideFile(folder + logs[1]), second.stdout_bytes);
    // Named, then how long before and where from.
    EXPECT_NE(second.stdout_bytes.find("\r\nCompared with: " + AnsiOf(records[0]) + ", "), std::string::npos)
        << second.stdout_bytes.substr(second.stdout_bytes.find("* Changes:"));
    EXPECT_EQ(FilesIn(working), std::vector<std::string>{});
    RemoveWideFolder(WideOfAnsi(base) + c.below.substr(0, c.below.find(L'\\') + 1));
  }
  testing_support::RemoveFolder(base);
}

// Without a Tarvel.ini beside it, the user's own folders serve: the settings in %APPDATA%, the
// files in %LOCALAPPDATA%, whose Tarvel folder is made even where its name is past MAX_PATH.
TEST(PerUserFolders, ALongLocalAppDataStillTakesTheFiles) {
  const std::string base = testing_support::MakeTempFolder();
  ASSERT_FALSE(base.empty());
  const std::wstring roaming = WideOfAnsi(base) + L"roaming\\";
  ASSERT_TRUE(CreateDirectoryW(Reach(roaming).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(Reach(roaming + L"Tarvel\\").c_str(), nullptr));
  ASSERT_TRUE(testing_support::WriteFileBytes(AnsiOf(roaming) + "Tarvel\\Tarvel.ini", std::string(kQuietSettings) + "File=1\r\n"));
  // Made up to the folder above Tarvel's, which alone is left to the program: 270 characters.
  std::wstring local = WideOfAnsi(base);
  while (local.size() < 270) {
    local += std::wstring(std::min<size_t>(100, 271 - local.size()), L'l') + L"\\";
    CreateDirectoryW(Reach(local).c_str(), nullptr);
  }
  const std::wstring program_folder = WideOfAnsi(base) + L"program\\";
  ASSERT_TRUE(CreateDirectoryW(Reach(program_folder).c_str(), nullptr));
  const std::wstring program = program_folder + L"tarvel.exe";
  ASSERT_TRUE(CopyFileW(WideOfAnsi(BuiltProgram()).c_str(), Reach(program).c_str(), FALSE)) << GetLastError();

  Launch launch;
  launch.wide_program = program;
  launch.command_line = "tarvel a";
  launch.environment = {"APPDATA=" + AnsiOf(roaming), "LOCALAPPDATA=" + AnsiOf(local)};
  const LaunchResult result = RunProgram(launch);
  ASSERT_TRUE(result.started);
  const std::vector<std::wstring> files = WideFilesIn(local + L"Tarvel\\");
  ASSERT_EQ(files.size(), 1u) << local.size();
  EXPECT_EQ(ReadWideFile(local + L"Tarvel\\" + files[0]), result.stdout_bytes);
  EXPECT_EQ(WideFilesIn(program_folder).size(), 1u);  // the program alone
  RemoveWideFolder(WideOfAnsi(base));
}

// The user's folders by names outside the ANSI code page (C:\Users\Иван under 1252): read
// wide, the user's settings are found and the files written there.
TEST(PerUserFolders, FoldersOutsideTheCodePageHoldTheSettingsAndTheFiles) {
  const std::string base = testing_support::MakeTempFolder();
  ASSERT_FALSE(base.empty());
  const std::wstring user = WideOfAnsi(base) + L"\x0418\x0432\x0430\x043d\\";
  const std::wstring roaming = user + L"Roaming\\";
  const std::wstring local = user + L"Local\\";
  for (const std::wstring& folder : {user, roaming, roaming + L"Tarvel\\", local}) {
    ASSERT_TRUE(CreateDirectoryW(Reach(folder).c_str(), nullptr)) << GetLastError();
  }
  const std::string settings = std::string(kQuietSettings) + "File=1\r\n";
  HANDLE ini = CreateFileW(Reach(roaming + L"Tarvel\\Tarvel.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                           nullptr);
  ASSERT_NE(ini, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(ini, settings.data(), static_cast<DWORD>(settings.size()), &written, nullptr);
  CloseHandle(ini);
  const std::wstring program_folder = WideOfAnsi(base) + L"program\\";
  ASSERT_TRUE(CreateDirectoryW(Reach(program_folder).c_str(), nullptr));
  const std::wstring program = program_folder + L"tarvel.exe";
  ASSERT_TRUE(CopyFileW(WideOfAnsi(BuiltProgram()).c_str(), Reach(program).c_str(), FALSE)) << GetLastError();

  Launch launch;
  launch.wide_program = program;
  launch.command_line = "tarvel a";
  launch.wide_environment = {L"APPDATA=" + roaming, L"LOCALAPPDATA=" + local};
  const LaunchResult result = RunProgram(launch);
  ASSERT_TRUE(result.started);
  // AutoExit and standard output come from the user's file: without it, nothing is printed.
  EXPECT_NE(result.stdout_bytes.find("\r\nParam 1: a\r\n"), std::string::npos) << result.stdout_bytes.substr(0, 300);
  const std::vector<std::wstring> files = WideFilesIn(local + L"Tarvel\\");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadWideFile(local + L"Tarvel\\" + files[0]), result.stdout_bytes);
  RemoveWideFolder(WideOfAnsi(base));
}

}  // namespace
