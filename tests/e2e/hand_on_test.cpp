// Handing the launch on: a probe started directly and the same launch started through the
// program with [Forward] Program= naming the probe must see exactly the same things (arguments,
// environment, working directory, descriptors, signals, umask, limits, nice, input) and end the
// same way. And the refusals: nothing starts, the report is still delivered, the exit code is a
// shell's.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/fd_posix.h"
#include "platform/file_io.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "text/sha256.h"

using testing_support::Input;
using testing_support::Launch;
using testing_support::ProgramFolder;
using testing_support::Result;
using testing_support::RunProgram;

namespace {

struct ProbeLaunch {
  std::vector<std::string> argv{"probe"};
  std::vector<std::string> env;  // PROBE_OUT is added
  bool close_standard = false;   // 0, 1 and 2 closed
  bool descriptor_7 = false;     // a file inherited at 7
  bool signals = false;          // SIGPIPE ignored, SIGUSR1 blocked
  std::vector<int> ignored;      // more signals ignored
  bool deleted_directory = false;
  uint64_t input_lines = 0;      // "line N\n" lines through a pipe (empty pipe when 0)
};

struct ProbeEnd {
  int status = -1;     // the wait status
  std::string seen;    // what the probe wrote
  uint64_t written = 0;  // input bytes the launcher could write before its pipe broke
};

std::string InputLine(uint64_t i) { return "line " + std::to_string(i) + "\n"; }

// Starts program as a launcher would for launch, feeds the input and waits.
ProbeEnd Start(const std::string& program, const ProbeLaunch& launch, const std::string& folder) {
  const std::string out_path = folder + "probe.out";
  unlink(out_path.c_str());
  std::vector<std::string> env = launch.env;
  env.push_back("PROBE_OUT=" + out_path);
  std::vector<char*> argv, envp;
  for (const std::string& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const std::string gone = folder + "gone";
  const std::string held = folder + "held";
  if (launch.deleted_directory) mkdir(gone.c_str(), 0700);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    // Everything a launcher may set, set the same way for both starts.
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t mask;
    sigemptyset(&mask);
    if (launch.signals) {
      signal(SIGPIPE, SIG_IGN);
      sigaddset(&mask, SIGUSR1);
    }
    for (const int sig : launch.ignored) signal(sig, SIG_IGN);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (launch.deleted_directory && (chdir(gone.c_str()) != 0 || rmdir(gone.c_str()) != 0)) _exit(125);
    if (launch.descriptor_7) {
      const int fd = open(held.c_str(), O_RDWR | O_CREAT, 0600);
      if (fd < 0 || dup2(fd, 7) != 7) _exit(125);
    }
    dup2(ends[0], 0);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (launch.close_standard) {
      close(0);
      close(1);
      close(2);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(124);
  }
  close(ends[0]);
  ProbeEnd end;
  // The probe may stop reading: the launcher's writes then fail, as they would.
  signal(SIGPIPE, SIG_IGN);
  std::string block;
  for (uint64_t i = 0; i < launch.input_lines; ++i) {
    block += InputLine(i);
    if (block.size() >= (1u << 20) || i + 1 == launch.input_lines) {
      if (!platform::WriteAll(ends[1], block)) break;
      end.written += block.size();
      block.clear();
    }
  }
  close(ends[1]);
  while (waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
  }
  platform::ReadWholeFile(out_path, end.seen);
  return end;
}

struct Case {
  const char* name;
  ProbeLaunch launch;
  std::vector<std::string> probe_env;  // PROBE_INPUT and PROBE_END
};

std::vector<Case> Cases() {
  const std::vector<std::string> plain{"PATH=/usr/bin:/bin", "PROBE_INPUT=all"};
  std::vector<Case> cases;
  cases.push_back({"plain", {}, plain});
  cases.push_back({"odd arguments: empty, newline, not UTF-8, leading dash",
                   {.argv = {"pro be", "", "a\nb", "\xff\xfe\x80", "-c", "--", "-"}},
                   plain});
  cases.push_back({"odd environment: duplicates, entries without =, empty",
                   {.env = {"A=1", "A=2", "NOEQUALS", "", "=value", "B=", "A=3"}},
                   plain});
  // Variables the program removes for its own libraries still reach the program handed on to.
  cases.push_back({"variables naming odd files", {.env = {"TZ=/dev/null", "XAUTHORITY=/dev/zero"}}, plain});
  {
    Case many{"100 000 environment entries", {}, plain};
    for (int i = 0; i < 100000; ++i) many.launch.env.push_back("e" + std::to_string(i) + "=");
    cases.push_back(std::move(many));
  }
  cases.push_back({"standard descriptors closed", {.close_standard = true}, plain});
  cases.push_back({"descriptor 7 inherited", {.descriptor_7 = true}, plain});
  cases.push_back({"SIGPIPE ignored and SIGUSR1 blocked", {.signals = true}, plain});
  // nohup, a shell's background job, a service manager: signals the program itself handles or
  // ignores at its start.
  cases.push_back({"SIGHUP, SIGINT, SIGTERM, SIGCHLD and SIGXFSZ ignored",
                   {.ignored = {SIGHUP, SIGINT, SIGTERM, SIGCHLD, SIGXFSZ}}, plain});
  cases.push_back({"working directory deleted", {.deleted_directory = true}, plain});
  cases.push_back({"exit code 1", {}, {"PROBE_INPUT=all", "PROBE_END=exit:1"}});
  cases.push_back({"exit code 255", {}, {"PROBE_INPUT=all", "PROBE_END=exit:255"}});
  cases.push_back({"killed by SIGSEGV", {}, {"PROBE_INPUT=all", "PROBE_END=signal:11"}});
  cases.push_back({"killed by SIGTERM", {}, {"PROBE_INPUT=all", "PROBE_END=signal:15"}});
  cases.push_back({"input read to its end", {.input_lines = 1000}, plain});
  return cases;
}

std::string Describe(const ProbeEnd& end) {
  if (WIFSIGNALED(end.status)) return "signal " + std::to_string(WTERMSIG(end.status));
  return "exit " + std::to_string(WEXITSTATUS(end.status));
}

// launch as the probe is handed it by default: argv[0] the name called by, in the probe's folder.
ProbeLaunch InItsOwnFolder(ProbeLaunch launch) {
  launch.argv[0] = platform::DirectoryOf(LAUNCH_PROBE_BINARY) + launch.argv[0];
  return launch;
}

// Each case started directly and through the program; with CopyInput the program starts the
// probe as a child of its own and feeds it, without it the program becomes the probe. Unless
// argv[0] is kept, the probe is handed the name it was called by in its own folder, which is
// what the direct start is given.
void CompareStarts(bool copy_input, bool keep_argv0 = false) {
  ProgramFolder folder;
  folder.WriteSettings(std::string("[LogTo]\nScreen=0\n[Forward]\nProgram=") + LAUNCH_PROBE_BINARY +
                       "\nCopyInput=" + (copy_input ? "1" : "0") + "\nKeepArgv0=" + (keep_argv0 ? "1" : "0") + "\n");
  for (Case c : Cases()) {
    SCOPED_TRACE(c.name);
    for (const std::string& e : c.probe_env) c.launch.env.push_back(e);
    const ProbeEnd direct = Start(LAUNCH_PROBE_BINARY, keep_argv0 ? c.launch : InItsOwnFolder(c.launch), folder.dir);
    const ProbeEnd handed = Start(folder.program, c.launch, folder.dir);
    ASSERT_FALSE(direct.seen.empty());
    EXPECT_EQ(Describe(handed), Describe(direct));
    EXPECT_EQ(handed.seen, direct.seen);
  }
}

TEST(HandOn, TheProgramBecomingTheProbeGivesItExactlyWhatTheLauncherGave) { CompareStarts(false); }

TEST(HandOn, TheProbeStartedAndFedThroughAPipeSeesExactlyWhatTheLauncherGave) { CompareStarts(true); }

TEST(HandOn, WithArgv0KeptTheProbeSeesTheVeryArgumentVectorReceived) {
  CompareStarts(false, true);
  CompareStarts(true, true);
}

TEST(HandOn, CopiedInputOfOneGibibyteReachesTheProbeWhole) {
  ProgramFolder folder;
  folder.WriteSettings(std::string("[LogTo]\nScreen=0\n[Forward]\nProgram=") + LAUNCH_PROBE_BINARY +
                       "\nCopyInput=1\n");
  ProbeLaunch launch{.env = {"PROBE_INPUT=all"}, .input_lines = (uint64_t{1} << 30) / 13};  // about 14 bytes each
  const ProbeEnd direct = Start(LAUNCH_PROBE_BINARY, InItsOwnFolder(launch), folder.dir);
  const ProbeEnd handed = Start(folder.program, launch, folder.dir);
  EXPECT_EQ(direct.written, handed.written);
  EXPECT_GE(handed.written, uint64_t{1} << 30);
  EXPECT_EQ(handed.seen, direct.seen);
  EXPECT_NE(handed.seen.find("input " + std::to_string(direct.written) + " "), std::string::npos);
}

// A program that reads one line and ends takes the input's end with it, as started directly:
// the launcher's pipe breaks long before its last line, and the input Tarvel read up to there,
// which holds the line the program read, is recorded.
TEST(HandOn, AProgramThatReadsOneLineAndEndsEndsTheInputThere) {
  ProgramFolder folder;
  folder.WriteSettings(std::string("[LogTo]\nScreen=0\n[SaveToFile]\nStdInput=1\n[Forward]\nProgram=") +
                       LAUNCH_PROBE_BINARY + "\nCopyInput=1\n");
  const uint64_t lines = 2000000;  // far more than pipes and Tarvel's reads hold
  ProbeLaunch launch{.env = {"PROBE_INPUT=line"}, .input_lines = lines};
  const ProbeEnd direct = Start(LAUNCH_PROBE_BINARY, InItsOwnFolder(launch), folder.dir);
  const ProbeEnd handed = Start(folder.program, launch, folder.dir);
  EXPECT_EQ(handed.seen, direct.seen);
  EXPECT_NE(handed.seen.find("input " + std::to_string(InputLine(0).size()) + " "), std::string::npos);
  uint64_t bytes = 0;
  for (uint64_t i = 0; i < lines; ++i) bytes += InputLine(i).size();
  EXPECT_LT(direct.written, bytes);
  EXPECT_LT(handed.written, bytes / 2);
  std::string recorded;
  for (const std::string& name : folder.OutputFiles()) {
    if (name.ends_with("_SIN.txt")) recorded = folder.Read(name);
  }
  EXPECT_TRUE(recorded.starts_with("line 0\r\nline 1\r\n")) << recorded.substr(0, 40);
  EXPECT_LT(recorded.size(), bytes / 2);
}

// A producer that never ends, before a program that takes one line: the pipeline ends as it
// does without Tarvel, the producer by SIGPIPE.
TEST(HandOn, AnEndlessProducerEndsWhenTheProgramHasTakenItsFill) {
  ProgramFolder folder;
  folder.WriteSettings("[LogTo]\nScreen=0\n[SaveToFile]\nStdInput=1\n[Forward]\nProgram=/usr/bin/head\nCopyInput=1\n");
  const std::string pipeline = "yes | \"$0\" -n 1; echo \"status ${PIPESTATUS[*]}\"";
  Launch direct;
  direct.argv = {"/bin/bash", "-c", pipeline, "/usr/bin/head"};
  Launch handed;
  handed.argv = {"/bin/bash", "-c", pipeline, folder.program};
  const Result alone = RunProgram("/bin/bash", direct, 30);
  const Result through = RunProgram("/bin/bash", handed, 30);
  EXPECT_EQ(alone.out, "y\nstatus 141 0\n");
  EXPECT_EQ(through.out, alone.out);
  EXPECT_EQ(through.exit_code, 0);
}

// The record sums up the input as it was received, also where Tarvel reads it to feed the
// program: as a run that hands nothing on records it, the bytes after the byte 26 that ends
// the report's lines and the LFs as LFs included.
TEST(HandOn, TheRecordSumsUpTheInputAsReceivedWhenItFeedsTheProgram) {
  const std::string input = "a\nb\n\x1a" "c\nd\n";
  text::Sha256 sha;
  sha.Update(input);
  const std::string received = "\"bytes\":9,\"sha256\":\"" + sha.HexDigest() + "\"";
  for (const bool hand_on : {false, true}) {
    SCOPED_TRACE(hand_on ? "fed to the program" : "nothing handed on");
    ProgramFolder folder;
    folder.WriteSettings(std::string("[LogTo]\nScreen=0\n[SaveToFile]\nRecord=1\n") +
                         (hand_on ? "[Forward]\nProgram=/bin/cat\nCopyInput=1\n" : ""));
    Launch launch;
    launch.argv = {folder.program};
    launch.stdin_text = input;
    const Result result = RunProgram(folder.program, launch, 20);
    EXPECT_EQ(result.exit_code, 0);
    if (hand_on) EXPECT_EQ(result.out, input);  // the program got every byte
    std::string record;
    for (const std::string& name : folder.OutputFiles()) {
      if (name.ends_with("_RUN.json")) record = folder.Read(name);
    }
    EXPECT_NE(record.find(received), std::string::npos) << record;
  }
}

// The program named in a core file's process information (NT_PRPSINFO's pr_fname); empty when
// path holds no such core.
std::string CoreOfProgram(const std::string& path) {
  std::string bytes;
  if (platform::ReadWholeFile(path, bytes) != platform::FileRead::kRead) return {};
  Elf64_Ehdr header {};
  if (bytes.size() < sizeof header) return {};
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_type != ET_CORE) return {};
  for (size_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment {};
    const size_t at = header.e_phoff + i * sizeof segment;
    if (at + sizeof segment > bytes.size()) return {};
    std::memcpy(&segment, bytes.data() + at, sizeof segment);
    if (segment.p_type != PT_NOTE || segment.p_offset + segment.p_filesz > bytes.size()) continue;
    for (size_t note = segment.p_offset; note + sizeof(Elf64_Nhdr) <= segment.p_offset + segment.p_filesz;) {
      Elf64_Nhdr head {};
      std::memcpy(&head, bytes.data() + note, sizeof head);
      const size_t name_at = note + sizeof head;
      const size_t desc_at = name_at + ((head.n_namesz + 3) & ~size_t{3});
      constexpr size_t kFileNameAt = 40;  // in struct elf_prpsinfo on x86-64
      if (head.n_type == NT_PRPSINFO && desc_at + kFileNameAt + 16 <= bytes.size()) {
        return std::string(bytes.data() + desc_at + kFileNameAt, strnlen(bytes.data() + desc_at + kFileNameAt, 16));
      }
      note = desc_at + ((head.n_descsz + 3) & ~size_t{3});
    }
  }
  return {};
}

// A program that dumps core leaves its core alone: Tarvel, waiting for it, ends by the same
// signal without a core of its own, which would take the same name in the same folder.
TEST(HandOn, AProgramsCoreIsTheOnlyCore) {
  std::string pattern;
  if (platform::ReadWholeFile("/proc/sys/kernel/core_pattern", pattern) != platform::FileRead::kRead ||
      pattern != "core\n") {
    GTEST_SKIP() << "cores are not written as 'core' in the working folder here";
  }
  testing_support::TempFolder working;
  ASSERT_FALSE(working.dir.empty());
  ProgramFolder folder;
  // Started and waited for (CopyInput), so that Tarvel ends as the program did.
  folder.WriteSettings("[LogTo]\nScreen=0\n[Forward]\nProgram=/bin/sh\nKeepArgv0=1\nCopyInput=1\n");
  Launch launch;
  launch.argv = {folder.program, "-c", "kill -ABRT $$"};
  launch.core_dumps = true;
  launch.working_folder = working.dir;
  const Result result = RunProgram(folder.program, launch, 30);
  EXPECT_EQ(result.signal, SIGABRT);
  const std::string core = working.dir + "core";
  if (CoreOfProgram(core).empty()) GTEST_SKIP() << "no core was written (a limit forbids it, as the sanitizers set)";
  EXPECT_EQ(CoreOfProgram(core), "sh");
}

// The terminal's Ctrl+C reaches its whole foreground group: a program that handles it goes on,
// and Tarvel, waiting for it, is not ended by it, as under a shell's system(). Here the group
// is one of its own (setsid) and the key a SIGINT to it, once the program has set its trap.
TEST(HandOn, TheTerminalsInterruptIsTheProgramsToDecide) {
  testing_support::TempFolder work;
  ASSERT_FALSE(work.dir.empty());
  ProgramFolder folder;
  folder.WriteSettings("[LogTo]\nScreen=0\n[Forward]\nProgram=/bin/sh\nKeepArgv0=1\nCopyInput=1\n");
  // The program tells its group (Tarvel's process, which setsid made a group leader) once its
  // trap is set; the terminal, standing apart, then presses Ctrl+C.
  const std::string program =
      "trap 'echo caught' INT; echo $PPID > \"$1/group.new\"; mv \"$1/group.new\" \"$1/group\"; "
      "while [ ! -e \"$1/go\" ]; do sleep 0.05; done; echo done";
  const std::string terminal =
      "( while [ ! -e \"$1/group\" ]; do sleep 0.05; done; perl -e 'kill q(INT), -$ARGV[0]' \"$(cat \"$1/group\")\"; : > \"$1/go\" ) &\n"
      "setsid \"$0\" -c \"$2\" program \"$1\" </dev/null\n"
      "echo \"ended $?\"\n"
      "wait\n";
  Launch launch;
  launch.argv = {"/bin/sh", "-c", terminal, folder.program, work.dir, program};
  launch.terminal_keys = true;
  const Result result = RunProgram("/bin/sh", launch, 30);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "caught\ndone\nended 0\n");
}

// What is refused starts nothing: the report is delivered as usual, one line on standard
// error, the same in the context, and a shell's exit code.
TEST(HandOn, RefusedProgramsStartNothingAndEndAsAShellWould) {
  ProgramFolder folder;
  const std::string plain_file = folder.dir + "plain";
  platform::WriteWholeFile(plain_file, "#!/bin/sh\nexit 0\n");
  chmod(plain_file.c_str(), 0644);
  mkdir((folder.dir + "folder").c_str(), 0755);
  symlink(folder.program.c_str(), (folder.dir + "link").c_str());
  struct Refusal {
    const char* name;
    std::string program;  // as written in the settings
    std::string path;     // as told
    std::string why;
    int exit_code;
  };
  const Refusal refusals[] = {
      {"missing", "./missing.real", folder.dir + "./missing.real", "No such file or directory", 127},
      {"missing on PATH", "missing.real", "missing.real", "No such file or directory", 127},
      {"not executable", "./plain", folder.dir + "./plain", "Permission denied", 126},
      {"a folder", folder.dir + "folder", folder.dir + "folder", "Is a directory", 126},
      {"itself by path", folder.program, folder.program, "it is this program itself", 126},
      {"itself through a link", "./link", folder.dir + "./link", "it is this program itself", 126},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    folder.WriteSettings("[LogTo]\nScreen=0\nStdOut=1\n[Report]\nContext=1\n[Forward]\nProgram=" + r.program + "\n");
    Launch launch;
    launch.argv = {folder.program, "arg"};
    launch.env = {"A=1", "PATH=" + folder.dir + ":/usr/bin:/bin"};
    launch.stdin_text = "in\n";
    const Result result = RunProgram(folder.program, launch);
    const std::string line = "cannot hand on to " + r.path + ": " + r.why;
    EXPECT_EQ(result.exit_code, r.exit_code);
    EXPECT_EQ(result.err, "tarvel: " + line + "\n");
    EXPECT_TRUE(result.out.starts_with("* Commandline: "));
    EXPECT_NE(result.out.find("\r\nHand on: " + line + "\r\n"), std::string::npos);
    EXPECT_TRUE(result.out.ends_with("* StdIn:\r\nin\r\n"));
  }
}

// Standard input handed on unread is said so in the report; the program reads it itself.
TEST(HandOn, InputHandedOnUnreadIsSaidSoAndReachesTheProgram) {
  ProgramFolder folder;
  folder.WriteSettings("[LogTo]\nScreen=0\nStdOut=1\n[Forward]\nProgram=/bin/cat\n");
  Launch launch;
  launch.argv = {"cat"};
  launch.env = {"A=1"};
  launch.stdin_text = "passed\n";
  const Result result = RunProgram(folder.program, launch);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(result.out.ends_with("* StdIn:\r\nhanded on unread\r\npassed\n")) << result.out;
}

}  // namespace
