// The launch insight on Windows: tarvel.exe started by our own launcher with a chosen current
// directory, show command, title and handles, and raw lines that other readers cut otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include <windows.h>

#include "launcher_win32.h"
#include "program_folder_win32.h"

namespace {

using testing_support::Launch;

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

class LaunchContextRun : public testing_support::ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    if (HasFatalFailure()) return;
    Settings(kInsightSettings);
    CreateDirectoryA((folder_ + "elsewhere").c_str(), nullptr);
  }

  std::vector<std::string> Context(Launch launch) {
    launch.program = program_;
    if (launch.command_line.empty()) launch.command_line = "tarvel.exe";
    launch.environment = {"A=1"};
    const testing_support::LaunchResult result = testing_support::RunProgram(launch);
    EXPECT_TRUE(result.started);
    return ContextLines(result.stdout_bytes);
  }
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

}  // namespace
