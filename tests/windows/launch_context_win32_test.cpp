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
#include "program_folder_win32.h"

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

class LaunchContextRun : public testing_support::ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    if (HasFatalFailure()) return;
    Settings(kInsightSettings);
    CreateDirectoryA((folder_ + "elsewhere").c_str(), nullptr);
    // A 32-bit program needs WOW64 (or Wine's 32-bit part), which a system may lack.
    if (ProgramUnderTest().bits32 && !testing_support::CanStart(program_)) {
      GTEST_SKIP() << program_ << ": this system cannot start 32-bit programs";
    }
  }

  std::vector<std::string> Context(Launch launch) {
    launch.program = program_;
    if (launch.command_line.empty()) launch.command_line = "tarvel.exe";
    if (launch.environment.empty()) launch.environment = {"A=1"};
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

// In code page 932 the second byte 0x5C of 表 is no backslash to either reader: the C run-time
// reads the character whole, the shell the line in UTF-16. Runs where the system's code page is
// 932 (under Wine: TARVEL_WINE_LANG=ja_JP.UTF-8, as ctest's CodePage932 entry sets it).
TEST_F(LaunchContextRun, SplitsReadDoubleByteCharactersWhole) {
  const bool asked = GetEnvironmentVariableA("TARVEL_WINE_LANG", nullptr, 0) != 0;
  if (GetACP() != 932 && !asked) GTEST_SKIP() << "the system's code page is not 932";
  const SplitCase cases[] = {
      {"a quoted parameter ending in 表, then a lone quote",
       "tarvel.exe \"a\x95\x5C\" b\"",
       {"C run-time split: same as Params", "Shell split: same as Params"}},
      {"表 before an escaped quote",
       "tarvel.exe a\x95\x5C\\\"b",
       {"C run-time split: 1 parameter, unlike Params", "C run-time split 1: a\x95\x5C\"b",
        "Shell split: 1 parameter, unlike Params", "Shell split 1: a\x95\x5C\"b"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Launch launch;
    launch.command_line = c.line;
    const std::vector<std::string> context = Context(launch);
    ASSERT_TRUE(Has(context, "Code pages: ANSI 932, OEM 932")) << "Wine did not take code page 932";
    std::vector<std::string> seen;
    for (const std::string& line : context) {
      if (line.rfind("C run-time split", 0) == 0 || line.rfind("Shell split", 0) == 0) seen.push_back(line);
    }
    EXPECT_EQ(seen, c.lines);
  }
}

// The report of a run that writes its log file instead of standard output, found in folder.
std::string LogFileIn(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*_LOG.txt").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  FindClose(search);
  std::string bytes;
  HANDLE file = CreateFileA((folder + found.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  char block[4096];
  DWORD n = 0;
  while (ReadFile(file, block, sizeof block, &n, nullptr) && n > 0) bytes.append(block, n);
  CloseHandle(file);
  return bytes;
}

// The context opens with one line in plain words: the launcher, its console, the standard
// handles and the directory.
TEST_F(LaunchContextRun, ContextOpensWithASummaryInPlainWords) {
  char self[MAX_PATH * 4] = {};
  GetModuleFileNameA(nullptr, self, sizeof self);
  const std::string path = self;
  Launch launch;
  launch.current_directory = folder_ + "elsewhere";
  const std::vector<std::string> context = Context(launch);
  ASSERT_FALSE(context.empty());
  const std::string start = "Started by " + path.substr(path.find_last_of("\\/") + 1) + " (pid " +
                            std::to_string(GetCurrentProcessId()) + ") with";
  EXPECT_EQ(context[0].rfind(start, 0), 0u) << context[0];
  EXPECT_TRUE(context[0].ends_with("; input: none; output: pipe; directory: " + folder_ + "elsewhere")) << context[0];
}

// A parent named only while it lives: the launcher that waits is named with its program; one
// that ended before the start was looked at (its id free, or given to a later program) is
// said to have ended, never taken for whatever holds its id now.
TEST_F(LaunchContextRun, ParentIsNamedWhileItLivesAndSaidToHaveEndedOtherwise) {
  char self[MAX_PATH * 4] = {};
  GetModuleFileNameA(nullptr, self, sizeof self);
  EXPECT_TRUE(Has(Context({}), "Parent: pid " + std::to_string(GetCurrentProcessId()) + ", " + self));

  // The parent: a process that never runs, chosen as the start's parent and ended before the
  // start goes on. No handle is inherited (they would come from that parent); the report goes
  // to the log file.
  HANDLE ini = CreateFileA((folder_ + "Tarvel.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(ini, INVALID_HANDLE_VALUE);
  const std::string settings = "[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nFile=1\r\n[Report]\r\nContext=1\r\n";
  DWORD written = 0;
  WriteFile(ini, settings.data(), static_cast<DWORD>(settings.size()), &written, nullptr);
  CloseHandle(ini);
  STARTUPINFOA plain {};
  plain.cb = sizeof plain;
  std::string parent_line = "tarvel.exe";
  PROCESS_INFORMATION parent {};
  ASSERT_TRUE(CreateProcessA(program_.c_str(), parent_line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                             nullptr, &plain, &parent));
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributes(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  ASSERT_TRUE(InitializeProcThreadAttributeList(list, 1, 0, &size));
  ASSERT_TRUE(UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PARENT_PROCESS, &parent.hProcess,
                                        sizeof parent.hProcess, nullptr, nullptr));
  STARTUPINFOEXA startup {};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = list;
  std::string line = "tarvel.exe";
  PROCESS_INFORMATION child {};
  const BOOL started = CreateProcessA(program_.c_str(), line.data(), nullptr, nullptr, FALSE,
                                      EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED, nullptr, nullptr,
                                      &startup.StartupInfo, &child);
  DeleteProcThreadAttributeList(list);
  const DWORD parent_id = parent.dwProcessId;
  TerminateProcess(parent.hProcess, 0);
  WaitForSingleObject(parent.hProcess, 60000);
  CloseHandle(parent.hThread);
  CloseHandle(parent.hProcess);
  ASSERT_TRUE(started);
  ResumeThread(child.hThread);
  EXPECT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  const std::vector<std::string> context = ContextLines(LogFileIn(folder_));
  EXPECT_TRUE(Has(context, "Parent: pid " + std::to_string(parent_id) + ", ended"))
      << (context.size() > 3 ? context[3] : std::string("no context"));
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
