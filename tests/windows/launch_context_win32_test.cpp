// The launch insight on Windows: the built program started by our own launcher with a chosen current
// directory, show command, title and handles, and raw lines that other readers cut otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include <windows.h>

#include "launcher_win32.h"
#include "program_kind.h"

namespace {

using testing_support::BuiltProgram;
using testing_support::Launch;
using testing_support::ProgramUnderTest;

constexpr char kInsightSettings[] =
    "[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=1\r\n[Report]\r\nContext=1\r\n";

std::vector<std::string> ContextLines(const std::string& report) {
  std::vector<std::string> lines;
  size_t at = report.find("* Context:\r\n");
  if (at == std::string::npos) return lines;
  at += 12;
  for (size_t end; (end = report.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::string line = report.substr(at, end - at);
    if (line.rfind("* ", 0) == 0) break;
    lines.push_back(line);
  }
  return lines;
}

class LaunchContextRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing_support::MakeTempFolder();
    ASSERT_FALSE(folder_.empty());
    program_ = folder_ + ProgramUnderTest().name;
    ASSERT_TRUE(CopyFileA(BuiltProgram().c_str(), program_.c_str(), FALSE));
    HANDLE file = CreateFileA((folder_ + "Tarvel.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, kInsightSettings, sizeof kInsightSettings - 1, &written, nullptr);
    CloseHandle(file);
    CreateDirectoryA((folder_ + "elsewhere").c_str(), nullptr);
    // A 32-bit program needs WOW64 (or Wine's 32-bit part), which a system may lack.
    if (ProgramUnderTest().bits32 && !testing_support::CanStart(program_)) {
      GTEST_SKIP() << program_ << ": this system cannot start 32-bit programs";
    }
  }
  void TearDown() override { testing_support::RemoveFolder(folder_); }

  std::vector<std::string> Context(Launch launch) {
    launch.program = program_;
    if (launch.command_line.empty()) launch.command_line = "tarvel.exe";
    launch.environment = {"A=1"};
    const testing_support::LaunchResult result = testing_support::RunProgram(launch);
    EXPECT_TRUE(result.started);
    return ContextLines(result.stdout_bytes);
  }

  std::string folder_;
  std::string program_;
};

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct StartCase {
  const char* name;
  std::function<void(Launch&, const std::string& folder)> setup;
  std::function<std::vector<std::string>(const std::string& folder)> lines;  // each must be there
};

TEST_F(LaunchContextRun, ContextSaysHowTheLauncherSetUpTheStart) {
  const StartCase cases[] = {
      {"current directory elsewhere", [](Launch& l, const std::string& f) { l.current_directory = f + "elsewhere"; },
       [](const std::string& f) { return std::vector<std::string>{"Directory: " + f + "elsewhere"}; }},
      {"no show command", [](Launch&, const std::string&) {},
       [](const std::string&) { return std::vector<std::string>{"Show command: default"}; }},
      {"minimised without activation", [](Launch& l, const std::string&) { l.show_command = SW_SHOWMINNOACTIVE; },
       [](const std::string&) { return std::vector<std::string>{"Show command: SW_SHOWMINNOACTIVE"}; }},
      {"title naming a shortcut",
       [](Launch& l, const std::string&) {
         l.title = "C:\\Users\\u\\Desktop\\Tarvel.lnk";
         l.title_is_link = true;
       },
       [](const std::string&) {
         return std::vector<std::string>{"Startup title: C:\\Users\\u\\Desktop\\Tarvel.lnk (names a shortcut)"};
       }},
      {"plain title", [](Launch& l, const std::string&) { l.title = "My window"; },
       [](const std::string&) { return std::vector<std::string>{"Startup title: My window"}; }},
      {"no input, output a pipe, no error handle", [](Launch&, const std::string&) {},
       [](const std::string&) {
         return std::vector<std::string>{"Handle input: none", "Handle output: pipe", "Handle error: none"};
       }},
      {"input a pipe", [](Launch& l, const std::string&) { l.stdin_bytes = "x"; },
       [](const std::string&) { return std::vector<std::string>{"Handle input: pipe"}; }},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    Launch launch;
    c.setup(launch, folder_);
    const std::vector<std::string> context = Context(launch);
    ASSERT_FALSE(context.empty());
    for (const std::string& line : c.lines(folder_)) {
      std::string all;
      for (const std::string& seen : context) all += seen + "\n";
      EXPECT_TRUE(Has(context, line)) << line << "\n" << all;
    }
  }
}

struct SplitCase {
  const char* name;
  std::string line;
  std::vector<std::string> lines;  // the split lines, in order
};

// Raw lines that a C run-time program or CommandLineToArgvW would cut unlike our Params.
TEST_F(LaunchContextRun, SplitsOfOtherReadersAreShownWhereTheyDiffer) {
  const SplitCase cases[] = {
      {"plain words: all agree", "tarvel.exe a b", {"C run-time split: same as Params", "Shell split: same as Params"}},
      {"escaped quote",
       "tarvel.exe a\\\"b",
       {"C run-time split: 1 parameter, unlike Params", "C run-time split 1: a\"b",
        "Shell split: 1 parameter, unlike Params", "Shell split 1: a\"b"}},
      {"doubled quote inside quotes",
       "tarvel.exe \"a\"\"b c\"",
       {"C run-time split: 1 parameter, unlike Params", "C run-time split 1: a\"b c",
        "Shell split: 2 parameters, unlike Params", "Shell split 1: a\"b", "Shell split 2: c"}},
      {"empty quoted parameter",
       "tarvel.exe \"\" x",
       {"C run-time split: 2 parameters, unlike Params", "C run-time split 1: ", "C run-time split 2: x",
        "Shell split: 2 parameters, unlike Params", "Shell split 1: ", "Shell split 2: x"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Launch launch;
    launch.command_line = c.line;
    std::vector<std::string> seen;
    for (const std::string& line : Context(launch)) {
      if (line.rfind("C run-time split", 0) == 0 || line.rfind("Shell split", 0) == 0) seen.push_back(line);
    }
    EXPECT_EQ(seen, c.lines);
  }
}

// The reader learns which of the four programs reported: its machine, its subsystem, and WOW64.
TEST_F(LaunchContextRun, ProgramLineNamesTheProgramsKind) {
  std::vector<std::string> programs;
  for (const std::string& line : Context(Launch())) {
    if (line.rfind("Program: ", 0) == 0) programs.push_back(line);
  }
  EXPECT_EQ(programs, std::vector<std::string>{ProgramUnderTest().program_line});
}

}  // namespace
