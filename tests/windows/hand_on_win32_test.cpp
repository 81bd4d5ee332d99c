// Handing the launch on, on Windows: the probe (hand_on_probe_main.cpp) started directly and the
// same launch started through the program with [Forward] Program= naming the probe must see the
// same raw line, environment block, current directory, start-up info, standard handles and
// input, and end with the same exit code. And the refusals: nothing starts, the report is still
// delivered, the exit code is a shell's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

#include "launcher_win32.h"
#include "program_folder_win32.h"
#include "program_kind.h"

namespace {

using testing_support::Launch;
using testing_support::LaunchResult;
using testing_support::RunProgram;

// Beside this test program in the build.
std::string Probe() {
  char self[MAX_PATH * 4] = {};
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string path = self;
  path.resize(path.rfind('\\') + 1);
  return path + "hand_on_probe.exe";
}

// The console program of the console rows (console_probe_main.cpp), beside the probe.
std::string ConsoleProbe() {
  const std::string probe = Probe();
  return probe.substr(0, probe.rfind('\\') + 1) + "hand_on_console_probe.exe";
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string Upper(std::string name) {
  for (char& c : name) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return name;
}

struct Case {
  const char* name = "";
  std::string line = "probe";            // the probe's own name first, as a launcher writes it
  std::vector<std::string> environment = {};  // PROBE_EXIT added when exit_code is not 0
  std::optional<std::string> input = std::string("in 1\nin 2\x1a after\r\n");
  unsigned long exit_code = 0;
  int show_command = -1;
  bool in_folder = false;                // the current directory: the test's folder
  std::optional<std::string> title = std::nullopt;
  unsigned error_mode = 0;               // the launcher's, which its programs inherit
  bool crt_files = false;                // the handles in the C run-time's table too
};

std::vector<Case> Cases() {
  const std::vector<std::string> plain = {"PATH=C:\\windows\\system32", "A=1"};
  const std::string none;
  return {
      {.name = "plain", .line = "probe.exe a b", .environment = plain},
      {.name = "quotes and backslashes",
       .line = "\"C:\\my tools\\probe.exe\" \"b c\" d\"e f\"g a\\\"b \\\\\"x\\\\\" C:\\dir\\",
       .environment = plain},
      {.name = "empty arguments and odd spacing", .line = "probe \"\" a \"\"\"\" \t  \"\" ", .environment = plain},
      {.name = "bytes above 127", .line = "probe \xe9t\xe9 \"\x80 x\"", .environment = plain},
      {.name = "odd environment: duplicates, drive entries, empty values, bytes above 127",
       .line = "probe",
       .environment = {"B=2", "A=1", "A=again", "=C:=C:\\x", "=D:=D:\\", "EMPTY=", "LAST=\xe9t\xe9"}},
      {.name = "current directory", .line = "probe", .environment = plain, .input = "x", .in_folder = true},
      {.name = "show command minimised and a title",
       .line = "probe",
       .environment = plain,
       .input = none,
       .show_command = SW_SHOWMINNOACTIVE,
       .title = "A window title"},
      {.name = "no standard input", .line = "probe", .environment = plain, .input = std::nullopt},
      {.name = "exit code 1", .line = "probe", .environment = plain, .input = none, .exit_code = 1},
      {.name = "exit code 255", .line = "probe", .environment = plain, .input = none, .exit_code = 255},
      {.name = "exit code of an interrupt, 0xC000013A",
       .line = "probe",
       .environment = plain,
       .input = none,
       .exit_code = 3221225786ul},
      // Windows hands a program its starter's error mode (and Tarvel sets its own); Wine hands
      // on none, so there this case sees 0 both ways.
      {.name = "an error mode of the launcher's",
       .line = "probe",
       .environment = plain,
       .input = none,
       .error_mode = SEM_NOGPFAULTERRORBOX},
      // A launcher built on the C run-time hands its files over in a table of its own: with the
      // input fed through a pipe, file 0 there must be that pipe too.
      {.name = "the C run-time's table of files, read from",
       .line = "probe",
       .environment = {"A=1", "PROBE_READ=crt"},
       .input = "through\nthe table\n",
       .crt_files = true},
  };
}

// A start the test holds on to: its standard input a pipe written when the test wants, its
// standard output read to the end on a thread of its own, the test's console shared.
class HeldStart {
 public:
  // capture false: no standard output at all, for a start whose output does not matter (a
  // pipe read to its end waits for every process that may hold it).
  HeldStart(const std::string& program, const std::vector<std::string>& environment, DWORD flags,
            bool capture = true) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE in_read = nullptr, out_write = nullptr;
    if (!CreatePipe(&in_read, &input_, &inherit, 0)) return;
    if (capture && !CreatePipe(&output_, &out_write, &inherit, 0)) {
      CloseHandle(in_read);
      return;
    }
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    if (output_ != nullptr) SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = out_write;
    std::string block;
    for (const std::string& entry : environment) block += entry + '\0';
    block += '\0';
    std::string line = "\"" + program + "\"";
    started_ = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, block.data(), nullptr,
                              &startup, &process_) != 0;
    CloseHandle(in_read);
    if (out_write != nullptr) CloseHandle(out_write);
    if (output_ == nullptr) return;
    reader_ = std::thread([this] {
      char piece[4096];
      DWORD n = 0;
      while (ReadFile(output_, piece, sizeof piece, &n, nullptr) && n > 0) output_bytes_.append(piece, n);
    });
  }
  ~HeldStart() {
    if (started_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
    Finish();
  }
  HeldStart(const HeldStart&) = delete;
  HeldStart& operator=(const HeldStart&) = delete;

  bool Started() const { return started_; }
  DWORD Id() const { return process_.dwProcessId; }
  HANDLE Process() const { return process_.hProcess; }
  void Write(const std::string& bytes) {
    DWORD written = 0;
    WriteFile(input_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  // Ends the input, reads the output to its end and waits for the end (at most 30 s).
  unsigned long Finish() {
    if (input_ != nullptr) CloseHandle(input_);
    input_ = nullptr;
    if (reader_.joinable()) reader_.join();
    if (output_ != nullptr) CloseHandle(output_);
    output_ = nullptr;
    DWORD code = 0;
    if (started_ && process_.hProcess != nullptr) {
      if (WaitForSingleObject(process_.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
      GetExitCodeProcess(process_.hProcess, &code);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
      process_ = {};
      exit_code_ = code;
    }
    return exit_code_;
  }
  const std::string& Output() const { return output_bytes_; }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  std::thread reader_;
  std::string output_bytes_;
  unsigned long exit_code_ = 0;
};

// The process id a probe wrote into path once ready, and its console's window; 0 when none
// came within 20 s.
DWORD ReadyId(const std::string& path, HWND* console = nullptr) {
  for (int i = 0; i < 400; ++i) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      char digits[32] = {};
      DWORD n = 0;
      ReadFile(file, digits, sizeof digits - 1, &n, nullptr);
      CloseHandle(file);
      char* end = nullptr;
      const DWORD id = static_cast<DWORD>(std::strtoul(digits, &end, 10));
      if (console != nullptr) *console = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(end, nullptr, 10)));
      return id;
    }
    Sleep(50);
  }
  return 0;
}

BOOL WINAPI LetConsoleEventsPass(DWORD) { return TRUE; }

// This test's own console, which the programs it starts share, with Ctrl+C processed (and so
// for them); the test itself outlives the events it makes. Its standard handles stay ctest's.
bool ShareAConsole() {
  const HANDLE saved[3] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                           GetStdHandle(STD_ERROR_HANDLE)};
  // Wine's console for a program started from a Unix shell makes no events: a console of its own.
  if (UnderWine()) FreeConsole();
  const bool made = AllocConsole() != 0;
  SetStdHandle(STD_INPUT_HANDLE, saved[0]);
  SetStdHandle(STD_OUTPUT_HANDLE, saved[1]);
  SetStdHandle(STD_ERROR_HANDLE, saved[2]);
  if (!made && GetLastError() != ERROR_ACCESS_DENIED) return false;  // denied: there is one already
  SetConsoleCtrlHandler(nullptr, FALSE);
  return SetConsoleCtrlHandler(LetConsoleEventsPass, TRUE) != 0;
}

class HandOnRun : public testing_support::ProgramFolderTest {
 protected:
  void Forward(const std::string& program, bool copy_input) {
    Settings("[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=0\r\nFile=0\r\n[Forward]\r\nProgram=" +
             program + "\r\nCopyInput=" + (copy_input ? "1" : "0") + "\r\n");
  }

  LaunchResult Start(const std::string& program, const Case& c) {
    Launch launch;
    launch.program = program;
    launch.command_line = c.line;
    launch.environment = c.environment;
    if (c.exit_code != 0) launch.environment.push_back("PROBE_EXIT=" + std::to_string(c.exit_code));
    launch.stdin_bytes = c.input;
    launch.show_command = c.show_command;
    if (c.in_folder) launch.current_directory = folder_;
    launch.title = c.title;
    launch.crt_files = c.crt_files;
    const UINT before = SetErrorMode(c.error_mode);
    LaunchResult result = RunProgram(launch);
    SetErrorMode(before);
    return result;
  }

  void CompareStarts(bool copy_input) {
    Forward(Probe(), copy_input);
    for (const Case& c : Cases()) {
      SCOPED_TRACE(c.name);
      const LaunchResult direct = Start(Probe(), c);
      const LaunchResult handed = Start(program_, c);
      ASSERT_TRUE(direct.started);
      ASSERT_TRUE(handed.started);
      ASSERT_NE(direct.stdout_bytes.find("line "), std::string::npos);
      EXPECT_EQ(direct.exit_code, c.exit_code);
      EXPECT_EQ(handed.exit_code, direct.exit_code);
      EXPECT_EQ(handed.stdout_bytes, direct.stdout_bytes);
    }
  }
};

// Standard input untouched: the probe reads the launcher's own pipe.
TEST_F(HandOnRun, TheProbeStartedInItsPlaceSeesExactlyWhatTheLauncherGave) { CompareStarts(false); }

// Standard input read for the report and fed through a pipe of the program's, all of it.
TEST_F(HandOnRun, TheProbeFedThroughAPipeSeesExactlyWhatTheLauncherGave) { CompareStarts(true); }

// A probe that reads one line and ends takes the input's end with it, as started directly: what
// Tarvel read up to there, the line the probe read included, is recorded, and the end is the
// probe's.
TEST_F(HandOnRun, AProgramThatReadsOneLineAndEndsEndsTheInputThere) {
  Settings("[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=0\r\nFile=1\r\n[SaveToFile]\r\nStdInput=1\r\n"
           "[Forward]\r\nProgram=" + Probe() + "\r\nCopyInput=1\r\n");
  const size_t lines = 2000000;  // far more than pipes and Tarvel's reads hold
  std::string input;
  for (size_t i = 0; i < lines; ++i) input += "line " + std::to_string(i) + "\n";
  Launch launch;
  launch.program = program_;
  launch.command_line = "probe";
  launch.environment = {"PROBE_INPUT=line", "PROBE_EXIT=3"};
  launch.stdin_bytes = input;
  const LaunchResult handed = RunProgram(launch);
  launch.program = Probe();
  const LaunchResult direct = RunProgram(launch);
  EXPECT_EQ(handed.exit_code, 3u);
  EXPECT_EQ(handed.stdout_bytes, direct.stdout_bytes);
  EXPECT_TRUE(handed.stdout_bytes.ends_with("input 7 line 0\n\n")) << handed.stdout_bytes;
  std::string recorded = "<none>";
  for (const std::string& name : testing_support::FilesIn(folder_)) {
    if (!name.ends_with("_SIN.txt")) continue;
    recorded.clear();
    HANDLE file = CreateFileA((folder_ + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    char block[65536];
    DWORD n = 0;
    while (file != INVALID_HANDLE_VALUE && ReadFile(file, block, sizeof block, &n, nullptr) && n > 0) recorded.append(block, n);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  // Each LF as CR LF, and far from all of it.
  EXPECT_EQ(recorded.rfind("line 0\r\nline 1\r\n", 0), 0u);
  EXPECT_LT(recorded.size(), input.size() / 2);
}

// What is refused starts nothing: the report is delivered as usual with the reason among the
// context lines, and the exit code is a shell's.
TEST_F(HandOnRun, RefusedProgramsStartNothingAndEndAsAShellWould) {
  const std::string plain_file = folder_ + "plain.exe";
  ASSERT_TRUE(testing_support::WriteFileBytes(plain_file, "echo not a program\r\n"));
  ASSERT_TRUE(CreateDirectoryA((folder_ + "folder").c_str(), nullptr));
  const bool linked = CreateHardLinkA((folder_ + "link.exe").c_str(), program_.c_str(), nullptr) != 0;
  struct Refusal {
    const char* name;
    std::string program;  // as written in the settings
    std::string path;     // as told
    std::string why;
    unsigned long exit_code;
  };
  std::vector<Refusal> refusals = {
      {"missing", ".\\missing.exe", folder_ + ".\\missing.exe", "No such file or directory", 127},
      {"missing on PATH", "missing.exe", "missing.exe", "No such file or directory", 127},
      {"missing folder", "gone\\missing.exe", folder_ + "gone\\missing.exe", "No such file or directory", 127},
      {"not a program", ".\\plain.exe", folder_ + ".\\plain.exe", "Exec format error", 126},
      {"a folder", folder_ + "folder", folder_ + "folder", "Is a directory", 126},
      {"itself by path", program_, program_, "it is this program itself", 126},
      {"itself by another spelling", folder_ + ".\\" + Upper(testing_support::ProgramUnderTest().name),
       folder_ + ".\\" + Upper(testing_support::ProgramUnderTest().name), "it is this program itself", 126},
  };
  if (linked) {
    refusals.push_back(
        {"itself through a hard link", ".\\link.exe", folder_ + ".\\link.exe", "it is this program itself", 126});
  }
  // Two stand-ins naming each other end at the first: the other is a copy of this program.
  if (CopyFileA(program_.c_str(), (folder_ + "copy.exe").c_str(), TRUE)) {
    refusals.push_back({"another copy of it", folder_ + "copy.exe", folder_ + "copy.exe",
                        "it is another copy of this program", 126});
  } else {
    ADD_FAILURE() << "no copy of the program could be made";
  }
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    Settings("[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=1\r\nFile=0\r\n[Report]\r\nContext=1\r\n"
             "[Forward]\r\nProgram=" + r.program + "\r\n");
    Launch launch;
    launch.program = program_;
    launch.command_line = "tarvel arg";
    launch.environment = {"A=1", "PATH=" + folder_};
    launch.stdin_bytes = std::string("in\n");
    const LaunchResult run = RunProgram(launch);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_code, r.exit_code);
    EXPECT_EQ(run.stdout_bytes.rfind("* Commandline: ", 0), 0u) << run.stdout_bytes;
    EXPECT_NE(run.stdout_bytes.find("\r\nHand on: cannot hand on to " + r.path + ": " + r.why + "\r\n"),
              std::string::npos)
        << run.stdout_bytes;
    EXPECT_TRUE(run.stdout_bytes.ends_with("* StdIn:\r\nin\r\n")) << run.stdout_bytes;
  }
  if (!linked) GTEST_SKIP() << "no hard links here: the case through one was not run";
}

// Ctrl+C and Ctrl+Break in the console Tarvel shares with the program it waits for are the
// program's: it handles them and goes on, and so does Tarvel, which delivers the report as
// usual (also while it still feeds the program's input) and ends with the program's exit code,
// as when the program is started directly.
class ConsoleKeys : public HandOnRun {
 protected:
  struct Result {
    bool sent = false;
    unsigned long exit_code = 0;
    std::string output;
  };

  // The event once the program is ready; input after it, so that a Tarvel that took the event
  // for itself would have ended its run before the input did.
  Result Press(const std::string& program, DWORD event) {
    Result result;
    const std::string ready = folder_ + "ready-" + std::to_string(++run_);
    HeldStart start(program, {"A=1", "PROBE_READY=" + ready}, event == CTRL_BREAK_EVENT ? CREATE_NEW_PROCESS_GROUP : 0);
    if (!start.Started() || ReadyId(ready) == 0) {
      ADD_FAILURE() << program << " did not start or get ready";
      return result;
    }
    result.sent = GenerateConsoleCtrlEvent(event, event == CTRL_BREAK_EVENT ? start.Id() : 0) != 0;
    if (!result.sent) return result;
    Sleep(300);
    start.Write("after\n");
    result.exit_code = start.Finish();
    result.output = start.Output();
    return result;
  }

  void PressBothWays(DWORD event) {
    if (!testing_support::ProgramUnderTest().console) GTEST_SKIP() << "a GUI program has no console to share";
    ASSERT_TRUE(ShareAConsole());
    for (const bool copy_input : {false, true}) {
      SCOPED_TRACE(copy_input ? "while the input is fed" : "input handed on unread");
      Settings("[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=0\r\nFile=1\r\n[Forward]\r\nProgram=" +
               ConsoleProbe() + "\r\nCopyInput=" + (copy_input ? "1" : "0") + "\r\n");
      const Result direct = Press(ConsoleProbe(), event);
      if (!direct.sent && event == CTRL_BREAK_EVENT && UnderWine()) {
        GTEST_SKIP() << "Wine generates no Ctrl+Break (GenerateConsoleCtrlEvent fails)";
      }
      ASSERT_TRUE(direct.sent);
      const size_t files = testing_support::FilesIn(folder_).size();
      const Result handed = Press(program_, event);
      ASSERT_TRUE(handed.sent);
      EXPECT_EQ(direct.exit_code, 40 + event);
      EXPECT_EQ(direct.output, "event " + std::to_string(event) + " input 6 after\n\n");
      EXPECT_EQ(handed.exit_code, direct.exit_code);
      EXPECT_EQ(handed.output, direct.output);
      // The report's file, beside the program; the ready files there are the probe's.
      EXPECT_EQ(testing_support::FilesIn(folder_).size(), files + 2) << "the report's file";
    }
  }

  int run_ = 0;
};

TEST_F(ConsoleKeys, CtrlCIsTheProgramsToDecide) { PressBothWays(CTRL_C_EVENT); }

TEST_F(ConsoleKeys, CtrlBreakIsTheProgramsToDecide) { PressBothWays(CTRL_BREAK_EVENT); }

// Closing the console Tarvel and the program share ends the program as it ends the program
// started directly (Windows: it is told, says so and ends with its own code, and Tarvel with
// that code; Wine: every process on the console ends at once, told nothing). A console of its
// own for the start, closed by its window: under Wine it has one only with a display, so
// console_wine_test.sh runs this row and ctest skips it.
TEST_F(ConsoleKeys, ClosingTheConsoleEndsTheProgramAsWithoutTarvel) {
  if (!testing_support::ProgramUnderTest().console) GTEST_SKIP() << "a GUI program has no console to share";
  if (!testing_support::CanStart(program_)) GTEST_SKIP() << "cannot start 32-bit programs here";
  Settings("[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=0\r\nFile=0\r\n[Forward]\r\nProgram=" +
           ConsoleProbe() + "\r\n");
  Result ends[2];
  for (const bool through : {false, true}) {
    SCOPED_TRACE(through ? "through the stand-in" : "directly");
    const std::string ready = folder_ + "ready-" + std::to_string(++run_);
    HeldStart start(through ? program_ : ConsoleProbe(), {"A=1", "PROBE_READY=" + ready}, CREATE_NEW_CONSOLE);
    ASSERT_TRUE(start.Started());
    HWND console = nullptr;
    ASSERT_NE(ReadyId(ready, &console), 0u);
    if (console == nullptr) GTEST_SKIP() << "no console window here to close (Wine makes one only with a display)";
    ASSERT_TRUE(PostMessageA(console, WM_CLOSE, 0, 0));
    ASSERT_EQ(WaitForSingleObject(start.Process(), 20000), WAIT_OBJECT_0) << "the console closed, it goes on";
    ends[through].exit_code = start.Finish();
    ends[through].output = start.Output();
  }
  if (!UnderWine()) {
    EXPECT_EQ(ends[0].exit_code, 42u);
    EXPECT_EQ(ends[0].output, "event 2 close\n");
  }
  EXPECT_EQ(ends[1].exit_code, ends[0].exit_code);
  EXPECT_EQ(ends[1].output, ends[0].output);
}

// Ended from outside (TerminateProcess, as a launcher ends the program it started), Tarvel
// takes the program with it, as ending the program itself would have; the program's own
// children go on in both cases.
TEST_F(HandOnRun, EndedFromOutsideItTakesTheProgramAlongButNotTheProgramsChildren) {
  Settings("[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=0\r\nFile=0\r\n[Forward]\r\nProgram=" +
           ConsoleProbe() + "\r\n");
  for (const bool through : {false, true}) {
    SCOPED_TRACE(through ? "through the stand-in" : "directly");
    const std::string ready = folder_ + (through ? "ready-through" : "ready-direct");
    HeldStart start(through ? program_ : ConsoleProbe(), {"A=1", "PROBE_MODE=parent", "PROBE_READY=" + ready}, 0,
                    false);
    ASSERT_TRUE(start.Started());
    const DWORD program_id = ReadyId(ready);
    const DWORD child_id = ReadyId(ready + ".child");
    ASSERT_NE(program_id, 0u);
    ASSERT_NE(child_id, 0u);
    HANDLE program = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, program_id);
    HANDLE child = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, child_id);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(TerminateProcess(start.Process(), 9));
    EXPECT_EQ(WaitForSingleObject(program, 10000), WAIT_OBJECT_0) << "the program goes on";
    EXPECT_EQ(WaitForSingleObject(child, 500), static_cast<DWORD>(WAIT_TIMEOUT)) << "the program's child ended too";
    TerminateProcess(program, 1);
    TerminateProcess(child, 1);
    CloseHandle(program);
    CloseHandle(child);
    EXPECT_EQ(start.Finish(), 9u);
  }
}

// A 32-bit program under WOW64 (tarvelc32.exe) and the system folder: System32 means to it what
// it means to a 64-bit launcher, not the 32-bit SysWOW64 the system redirects it to. Files are
// put into the system's folders for the time of the test (Wine's prefix is the test's own; on
// Windows this needs an administrator's rights, else it skips).
class Wow64 : public testing_support::ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    if (HasFatalFailure()) return;
    if (!testing_support::ProgramUnderTest().bits32) GTEST_SKIP() << "for a 32-bit program";
    if (!testing_support::CanStart(program_)) GTEST_SKIP() << "cannot start 32-bit programs here";
    char system[MAX_PATH + 1] = {};
    char wow64[MAX_PATH + 1] = {};
    ASSERT_GT(GetSystemDirectoryA(system, sizeof system), 0u);
    if (GetSystemWow64DirectoryA(wow64, sizeof wow64) == 0) GTEST_SKIP() << "no WOW64 here";
    system_ = std::string(system) + "\\";
    wow64_ = std::string(wow64) + "\\";
    tag_ = "tarvel-test-" + std::to_string(GetCurrentProcessId());
  }
  void TearDown() override {
    for (const std::string& path : placed_) {
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(path.c_str());
    }
    ProgramFolderTest::TearDown();
  }
  // A file put into a system folder, removed at the end; false when the folder refuses it.
  bool Place(const std::string& path, const std::string& from_file, const std::string& bytes = {}) {
    const bool placed = from_file.empty() ? testing_support::WriteFileBytes(path, bytes)
                                          : CopyFileA(from_file.c_str(), path.c_str(), FALSE) != 0;
    if (placed) placed_.push_back(path);
    return placed;
  }

  std::string system_;  // System32, as this 64-bit test sees it: the system's own
  std::string wow64_;   // SysWOW64, where a 32-bit program's System32 is redirected
  std::string tag_;     // in the names of what is placed there, this test's own
  std::vector<std::string> placed_;
};

// A 64-bit program in System32, and a file of the same name in SysWOW64 that is no program (a
// redirected start would find it and refuse it): the stand-in starts the 64-bit one, named by
// its path and as a bare name on PATH.
TEST_F(Wow64, AProgramInSystem32IsTheOneA64BitLauncherStarts) {
  const std::string name = tag_ + "-probe";
  if (!Place(system_ + name + ".exe", Probe())) GTEST_SKIP() << "the system folder takes no files here";
  ASSERT_TRUE(Place(wow64_ + name + ".exe", {}, "not a program\r\n"));
  for (const std::string& program : {system_ + name + ".exe", name}) {
    SCOPED_TRACE(program);
    Settings("[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=1\r\nFile=0\r\n[Report]\r\nContext=1\r\n"
             "[Forward]\r\nProgram=" + program + "\r\n");
    Launch launch;
    launch.program = program_;
    launch.command_line = "probe x";
    launch.environment = {"A=1", "PATH=" + system_.substr(0, system_.size() - 1), "PROBE_EXIT=7"};
    const LaunchResult run = RunProgram(launch);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_code, 7u) << run.stdout_bytes;
    EXPECT_NE(run.stdout_bytes.find("\r\nHand on: " + system_ + name + ".exe\r\n"), std::string::npos)
        << run.stdout_bytes;
    EXPECT_NE(run.stdout_bytes.find("line 7 probe x\n"), std::string::npos) << run.stdout_bytes;
  }
}

// A 32-bit Tarvel put in System32 and started from there by a 64-bit launcher reads the
// settings beside it there, writes its files there, and names that folder in its report; a
// Tarvel.ini in SysWOW64 (whose settings would show nothing) is not read.
TEST_F(Wow64, ATarvelInSystem32KeepsToTheFolderWindowsNames) {
  const std::string tarvel = system_ + tag_ + ".exe";
  if (GetFileAttributesA((system_ + "Tarvel.ini").c_str()) != INVALID_FILE_ATTRIBUTES ||
      GetFileAttributesA((wow64_ + "Tarvel.ini").c_str()) != INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "a Tarvel.ini is in the system folders already";
  }
  if (!Place(tarvel, program_)) GTEST_SKIP() << "the system folder takes no files here";
  ASSERT_TRUE(Place(system_ + "Tarvel.ini", {},
                    "[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=1\r\nFile=1\r\n[Report]\r\nContext=1\r\n"));
  ASSERT_TRUE(Place(wow64_ + "Tarvel.ini", {}, "[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=0\r\nFile=0\r\n"));
  const auto logs = [](const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& file : testing_support::FilesIn(folder)) {
      if (file.ends_with("_LOG.txt")) found.push_back(folder + file);
    }
    return found;
  };
  const size_t system_logs = logs(system_).size();
  const size_t wow64_logs = logs(wow64_).size();
  Launch launch;
  launch.program = tarvel;
  launch.command_line = "tarvel a";
  launch.environment = {"A=1"};
  const LaunchResult run = RunProgram(launch);
  for (const std::string& log : logs(system_)) placed_.push_back(log);
  for (const std::string& log : logs(wow64_)) placed_.push_back(log);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(run.stdout_bytes.rfind("* Commandline: tarvel a\r\n", 0), 0u) << run.stdout_bytes;
  EXPECT_NE(run.stdout_bytes.find("Param 0: " + tarvel + "\r\n"), std::string::npos) << run.stdout_bytes;
  EXPECT_EQ(logs(system_).size(), system_logs + 1) << "the report's file beside the program";
  EXPECT_EQ(logs(wow64_).size(), wow64_logs);
}

// Two stand-ins naming each other, as a folder of them with one settings file can: each start
// ends at the first, which refuses the other as a copy of itself, with one record of the one
// launch, and no second pass.
TEST_F(HandOnRun, TwoStandInsNamingEachOtherEndWithinOnePass) {
  ASSERT_TRUE(CopyFileA(program_.c_str(), (folder_ + "first.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(program_.c_str(), (folder_ + "second.exe").c_str(), FALSE));
  Settings("[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=1\r\nFile=0\r\n[Report]\r\nContext=1\r\n"
           "[SaveToFile]\r\nRecord=1\r\n[Forward.first]\r\nProgram=.\\second.exe\r\n"
           "[Forward.second]\r\nProgram=.\\first.exe\r\n");
  const auto records = [this] {
    int count = 0;
    for (const std::string& file : testing_support::FilesIn(folder_)) count += file.ends_with("_RUN.json") ? 1 : 0;
    return count;
  };
  const std::pair<const char*, const char*> starts[] = {{"first", "second"}, {"second", "first"}};
  for (const auto& [called, other] : starts) {
    SCOPED_TRACE(called);
    const int before = records();
    Launch launch;
    launch.program = folder_ + called + ".exe";
    launch.command_line = std::string(called) + " arg";
    launch.environment = {"A=1"};
    const LaunchResult run = RunProgram(launch, 20000);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_code, 126u) << run.stdout_bytes;
    EXPECT_NE(run.stdout_bytes.find("\r\nHand on: cannot hand on to " + folder_ + ".\\" + other +
                                    ".exe: it is another copy of this program\r\n"),
              std::string::npos)
        << run.stdout_bytes;
    EXPECT_EQ(records(), before + 1);
  }
}

// Standard input handed on unread is said so in the report; the probe reads it itself.
TEST_F(HandOnRun, InputHandedOnUnreadIsSaidSoAndReachesTheProgram) {
  Settings("[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=1\r\nFile=0\r\n[Forward]\r\nProgram=" + Probe() +
           "\r\n");
  Launch launch;
  launch.program = program_;
  launch.command_line = "probe";
  launch.environment = {"A=1"};
  launch.stdin_bytes = std::string("passed\n");
  const LaunchResult run = RunProgram(launch);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exit_code, 0u);
  const size_t probe_at = run.stdout_bytes.find("line 5 probe\n");
  ASSERT_NE(probe_at, std::string::npos) << run.stdout_bytes;
  EXPECT_TRUE(run.stdout_bytes.substr(0, probe_at).ends_with("* StdIn:\r\nhanded on unread\r\n")) << run.stdout_bytes;
  EXPECT_TRUE(run.stdout_bytes.ends_with("input 7 passed\n\n")) << run.stdout_bytes;
}

// An empty raw line is handed on as received: empty on Windows; Wine gives Tarvel its own quoted
// path in its place, and that is what the program gets there.
TEST_F(HandOnRun, AnEmptyCommandLineIsHandedOnAsReceived) {
  Forward(Probe(), false);
  Launch launch;
  launch.program = program_;
  launch.command_line = "";
  launch.environment = {"A=1"};
  const LaunchResult run = RunProgram(launch);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exit_code, 0u);
  const std::string received = UnderWine() ? "\"" + program_ + "\"" : "";
  EXPECT_EQ(run.stdout_bytes.rfind("line " + std::to_string(received.size()) + " " + received + "\n", 0), 0u)
      << run.stdout_bytes;
}

// The settings name the program in UTF-8: a folder outside the ANSI code page names it too.
TEST_F(HandOnRun, AProgramInAFolderOutsideTheCodePageStarts) {
  const std::string folder_utf8 = folder_ + "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xe6\x97\xa5\xe6\x9c\xac";  // Иван 日本
  std::wstring wide(folder_utf8.size(), L'\0');
  wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, folder_utf8.data(), static_cast<int>(folder_utf8.size()),
                                                      wide.data(), static_cast<int>(wide.size()))));
  ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr));
  const std::string probe_path = Probe();  // ASCII: the build's own folder
  const std::wstring probe(probe_path.begin(), probe_path.end());
  ASSERT_TRUE(CopyFileW(probe.c_str(), (wide + L"\\probe.exe").c_str(), FALSE));
  Settings("[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=0\r\nFile=0\r\n[Forward]\r\nProgram=" + folder_utf8 +
           "\\probe.exe\r\n");
  Launch launch;
  launch.program = program_;
  launch.command_line = "probe x";
  launch.environment = {"A=1", "PROBE_EXIT=7"};
  const LaunchResult run = RunProgram(launch);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exit_code, 7u);
  EXPECT_EQ(run.stdout_bytes.rfind("line 7 probe x\n", 0), 0u) << run.stdout_bytes;
  DeleteFileW((wide + L"\\probe.exe").c_str());
  RemoveDirectoryW(wide.c_str());
}

// A bare name is found on PATH as Windows finds a program (".exe" added), past a folder where
// that name is a copy of this program, as a folder of stand-ins first on PATH would be.
TEST_F(HandOnRun, ABareNameIsFoundOnPathPastCopiesOfThisProgram) {
  const std::string probe_folder = Probe().substr(0, Probe().rfind('\\') + 1);
  const std::string copies = folder_ + "copies\\";
  ASSERT_TRUE(CreateDirectoryA(copies.c_str(), nullptr));
  ASSERT_TRUE(CopyFileA(program_.c_str(), (copies + "hand_on_probe.exe").c_str(), FALSE));
  Settings("[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=1\r\nFile=0\r\n[Report]\r\nContext=1\r\n"
           "[Forward]\r\nProgram=hand_on_probe\r\n");
  Launch launch;
  launch.program = program_;
  launch.command_line = "tarvel a";
  launch.environment = {"A=1", "PATH=" + copies + ";" + probe_folder};
  const LaunchResult run = RunProgram(launch);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_NE(run.stdout_bytes.find("\r\nHand on: " + Probe() + "\r\n"), std::string::npos) << run.stdout_bytes;
}

}  // namespace
