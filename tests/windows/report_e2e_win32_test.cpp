// End to end on Windows: tarvel.exe started by our own launcher with exact raw command lines,
// so the command-line row and the splitting are checked on real raw lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

#include "launcher_win32.h"
#include "program_folder_win32.h"
#include "support/expected_report.h"

namespace {

using testing_support::ExpectedReport;
using testing_support::FilesIn;
using testing_support::Launch;
using testing_support::LaunchResult;
using testing_support::Lines;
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

std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  char block[4096];
  DWORD n = 0;
  while (ReadFile(file, block, sizeof block, &n, nullptr) && n > 0) bytes.append(block, n);
  CloseHandle(file);
  return bytes;
}

// A copy of tarvel.exe in a folder of its own, so its settings and side files are the test's.
class TarvelRun : public testing_support::ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    if (HasFatalFailure()) return;
    Settings(kQuietSettings);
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
    if (name != "tarvel.exe" && name != "Tarvel.ini") outputs.push_back(name);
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
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"tarvel.exe"});
}

}  // namespace
