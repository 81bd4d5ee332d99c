// The launch insight of the built program: context lines for controlled starts, the changes
// against earlier records, and the command line that repeats a launch from a shell.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file_io.h"
#include "support/program_run.h"
#include "text/launch_record.h"
#include "text/shell_quote.h"

namespace {

using testing_support::ProgramFolder;

constexpr const char* kInsightSettings =
    "[LogTo]\r\nScreen=0\r\nStdOut=1\r\n[Report]\r\nContext=1\r\nChanges=1\r\n[SaveToFile]\r\nContext=1\r\n";

std::vector<char*> CStrings(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// Starts argv[0] as a launcher would after setup (run in the child, before exec) with input
// from /dev/null; returns standard output, or "exec failed" and the like.
std::string Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::function<void()>& setup = [] {}) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    close(in);
    dup2(out[1], 1);
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setup();
    std::vector<char*> args = CStrings(argv);
    std::vector<char*> vars = CStrings(env);
    execve(args[0], args.data(), vars.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char block[65536];
  for (ssize_t n; (n = read(out[0], block, sizeof block)) != 0;) {
    if (n > 0) text.append(block, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

// The lines of one "* Name:" section of a report, without their CR LF.
std::vector<std::string> SectionLines(const std::string& report, const std::string& name) {
  std::vector<std::string> lines;
  size_t at = report.find("* " + name + ":\r\n");
  if (at == std::string::npos) return lines;
  at = report.find("\r\n", at) + 2;
  while (at < report.size() && report.compare(at, 2, "* ") != 0) {
    const size_t end = report.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(report.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct StartCase {
  const char* name;
  std::function<void(const std::string& folder)> setup;  // in the child, before exec
  std::vector<std::string> lines;                         // each must be among the context lines
  bool needs_root = false;
};

TEST(LaunchInsightEndToEnd, ContextSaysHowTheLauncherSetUpTheStart) {
  ProgramFolder program;
  program.WriteSettings(kInsightSettings);
  mkdir((program.dir + "elsewhere").c_str(), 0755);
  platform::WriteWholeFile(program.dir + "inherited.txt", "x");
  const StartCase cases[] = {
      {"working directory elsewhere", [](const std::string& d) { (void)chdir((d + "elsewhere").c_str()); },
       {"Directory: " + program.dir + "elsewhere"}},
      {"working directory deleted before the start",
       [](const std::string& d) {
         mkdir((d + "gone").c_str(), 0755);
         (void)chdir((d + "gone").c_str());
         rmdir((d + "gone").c_str());
       },
       {"Directory: cannot be read (it was deleted), was " + program.dir + "gone (deleted)"}},
      {"umask 027", [](const std::string&) { umask(027); }, {"Umask: 0027"}},
      {"SIGPIPE ignored", [](const std::string&) { signal(SIGPIPE, SIG_IGN); }, {"Signals ignored: PIPE"}},
      {"SIGUSR1 blocked",
       [](const std::string&) {
         sigset_t set;
         sigemptyset(&set);
         sigaddset(&set, SIGUSR1);
         sigprocmask(SIG_BLOCK, &set, nullptr);
       },
       {"Signals blocked: USR1", "Signals ignored: none"}},
      {"inherited descriptor on a file",
       [](const std::string& d) {
         const int fd = open((d + "inherited.txt").c_str(), O_RDONLY);
         dup2(fd, 7);
         close(fd);
       },
       {"Handle 7: file " + program.dir + "inherited.txt", "Handle 0: device /dev/null", "Handle 1: pipe"}},
      {"standard error closed", [](const std::string&) { close(2); }, {"Handle 2: closed"}},
      {"lowered open-files limit",
       [](const std::string&) {
         rlimit limit{256, 512};
         setrlimit(RLIMIT_NOFILE, &limit);
       },
       {"Limit NOFILE: soft 256, hard 512"}},
      {"nice 5", [](const std::string&) { (void)nice(5); }, {"Nice: 5"}},
      {"as another user",
       [](const std::string&) {
         setgroups(0, nullptr);
         if (setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
       },
       {"User: uid 65534 (nobody), euid 65534 (nobody), gid 65534 (nogroup), egid 65534 (nogroup), groups none"},
       true},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && geteuid() != 0) continue;
    const std::string dir = program.dir;
    const std::string report = Start({program.program}, {"A=1"}, [&c, &dir] { c.setup(dir); });
    const std::vector<std::string> context = SectionLines(report, "Context");
    ASSERT_FALSE(context.empty()) << report;
    for (const std::string& line : c.lines) EXPECT_TRUE(Has(context, line)) << line << "\n" << report;
  }
}

TEST(LaunchInsightEndToEnd, SectionsComeInOrderAndTheContextFileHoldsTheLines) {
  ProgramFolder program;
  program.WriteSettings(kInsightSettings);
  const std::string report = Start({program.program, "p"}, {"A=1"});
  const std::vector<std::string> titles = {"* Commandline:", "* Params:", "* Environment:", "* Context:",
                                           "* Changes:", "* StdIn:"};
  size_t last = 0;
  for (const std::string& title : titles) {
    const size_t at = report.find(title);
    ASSERT_NE(at, std::string::npos) << title;
    EXPECT_GE(at, last) << title;
    last = at;
  }
  std::string context_file;
  std::string record_file;
  for (const std::string& name : program.OutputFiles()) {
    if (name.ends_with("_CTX.txt")) context_file = program.Read(name);
    if (name.ends_with("_RUN.json")) record_file = program.Read(name);
  }
  const size_t begin = report.find("* Context:\r\n") + 12;
  EXPECT_EQ(context_file, report.substr(begin, report.find("* Changes:") - begin));
  const auto record = text::ReadLaunchRecord(record_file);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->params, (std::vector<std::string>{program.program, "p"}));
  EXPECT_EQ(record->environment, (std::vector<std::string>{"A=1"}));
}

// Records that can't be read are named and passed over; the newest readable one is used.
TEST(LaunchInsightEndToEnd, UnreadableAndForeignRecordsAreSkipped) {
  ProgramFolder program;
  program.WriteSettings(kInsightSettings);
  Start({program.program, "first"}, {"A=1"});
  std::string first;
  for (const std::string& name : program.OutputFiles()) {
    if (name.ends_with("_RUN.json")) first = name;
  }
  ASSERT_FALSE(first.empty());
  // The first launch's record made older than two damaged ones, so both are tried before it.
  rename((program.dir + first).c_str(), (program.dir + "20000101_000000_000_RUN.json").c_str());
  platform::WriteWholeFile(program.dir + "20990101_000000_000_RUN.json", "{\"later\":true}");  // after us: ignored
  platform::WriteWholeFile(program.dir + "20000101_000000_001_RUN.json", "not json");
  mkdir((program.dir + "20000101_000000_002_RUN.json").c_str(), 0755);

  const std::string report = Start({program.program, "second"}, {"A=1", "B=2"});
  EXPECT_EQ(SectionLines(report, "Changes"),
            (std::vector<std::string>{"Compared with: 20000101_000000_000_RUN.json",
                                      "Skipped: 20000101_000000_002_RUN.json (not a readable launch record)",
                                      "Skipped: 20000101_000000_001_RUN.json (not a readable launch record)",
                                      "Commandline: " + program.program + " first -> " + program.program + " second",
                                      "~Param 1: first -> second", "+B=2", "StdIn: same"}))
      << report;
}

TEST(LaunchInsightEndToEnd, WithoutTheKeysNothingChanges) {
  ProgramFolder program;
  program.WriteSettings("[LogTo]\r\nScreen=0\r\nStdOut=1\r\n[Report]\r\nContext=0\r\n");
  const std::string report = Start({program.program, "a"}, {"A=1"});
  EXPECT_EQ(report, "* Commandline: " + program.program + " a\r\n* Params:\r\nParam 0: " + program.program +
                        "\r\nParam 1: a\r\n* Environment:\r\nA=1\r\n* StdIn:\r\n");
  EXPECT_TRUE(program.OutputFiles().empty());
}

// The copied command, run by sh, starts the program with the same parameters and environment.
TEST(LaunchInsightEndToEnd, CopiedCommandRepeatsTheLaunchInAShell) {
  ProgramFolder program;
  program.WriteSettings("[LogTo]\r\nScreen=0\r\nStdOut=1\r\n[SaveToFile]\r\nRecord=1\r\n");
  const std::vector<std::string> args = {program.program, "it's \"quoted\"", "two\nlines", "\xff\xfe not text",
                                         "", "$HOME `x` \\ *"};
  const std::vector<std::string> env = {"A=1", "QUOTE='\"", "NL=a\nb", "BYTES=\xc0\xaf", "EMPTY="};
  const std::string command = text::PosixShellCommand("/", env, args);
  for (const char* shell : {"/bin/sh", "/bin/bash", "/bin/dash"}) {
    if (access(shell, X_OK) != 0) continue;
    SCOPED_TRACE(shell);
    for (const std::string& name : program.OutputFiles()) unlink((program.dir + name).c_str());
    Start({shell, "-c", command}, {"PATH=/usr/bin:/bin", "NOT_PASSED=1"});
    std::string record_file;
    for (const std::string& name : program.OutputFiles()) {
      if (name.ends_with("_RUN.json")) record_file = program.Read(name);
    }
    const auto record = text::ReadLaunchRecord(record_file);
    ASSERT_TRUE(record.has_value()) << command;
    EXPECT_EQ(record->params, args);
    EXPECT_EQ(record->environment, env);
  }
}

}  // namespace
