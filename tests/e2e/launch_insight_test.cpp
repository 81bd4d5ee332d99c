// The launch insight of the built program: context lines for controlled starts, the changes
// against earlier records, and the command line that repeats a launch from a shell.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include <string>
#include <vector>

#include "platform/fd_posix.h"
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
                  const std::function<void()>& setup = [] {}, long* peak_kib = nullptr) {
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
  rusage usage {};
  wait4(child, &status, 0, &usage);
  if (peak_kib != nullptr) *peak_kib = usage.ru_maxrss;
  return text;
}

// Sets a signal's disposition to ignored through the kernel itself: the C library refuses 32
// and 33, which it keeps for its own use.
void KernelIgnores(int sig) {
  struct {
    void* handler;
    unsigned long flags;
    void* restorer;
    uint64_t mask;
  } action{reinterpret_cast<void*>(SIG_IGN), 0, nullptr, 0};
  syscall(SYS_rt_sigaction, sig, &action, nullptr, sizeof action.mask);
}

// Sets a record's modification time, seconds after the epoch.
void SetTime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::string RecordOf(const ProgramFolder& program, const std::string& after) {
  for (const std::string& name : program.OutputFiles()) {
    if (name.ends_with("_RUN.json") && name > after) return name;
  }
  return {};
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

// The changes' lines with the first naming the record only: how long before and where from
// depend on the machine running the test.
std::vector<std::string> NamedOnly(std::vector<std::string> lines) {
  if (!lines.empty()) lines[0] = lines[0].substr(0, lines[0].find(", "));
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
      {"SIGPIPE ignored", [](const std::string&) { signal(SIGPIPE, SIG_IGN); }, {"Signals ignored: PIPE (writing to a closed pipe does not end it)"}},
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
         if (fd != 7) {  // 7 may be the first free number, in a runner that left 3 to 6 open
           dup2(fd, 7);
           close(fd);
         }
       },
       {"Handle 7: file " + program.dir + "inherited.txt", "Handle 0 (standard input): device /dev/null",
        "Handle 1 (standard output): pipe"}},
      {"standard error closed", [](const std::string&) { close(2); }, {"Handle 2 (standard error): closed"}},
      {"signals 32 and 33 ignored, as only the kernel tells",
       [](const std::string&) {
         KernelIgnores(32);
         KernelIgnores(33);
         signal(SIGPIPE, SIG_IGN);
       },
       {"Signals ignored: PIPE (writing to a closed pipe does not end it), 32, 33"}},
      {"without /proc, a descriptor above 4095",
       [](const std::string& d) {
         rlimit limit{8192, 8192};
         const int fd = open((d + "inherited.txt").c_str(), O_RDONLY);
         if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || dup2(fd, 5000) != 5000) _exit(125);
         close(fd);
         if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
           _exit(125);
         }
       },
       {"Handle 5000: file", "Handles from 8192 on: not asked (no /proc to list them)"},
       true},
      {"lowered open-files limit",
       [](const std::string&) {
         rlimit limit{256, 512};
         setrlimit(RLIMIT_NOFILE, &limit);
       },
       {"Limit NOFILE (open files): soft 256, hard 512"}},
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

// The context opens with one line in plain words: who started the program, from which
// terminal, what its input and output are, and where.
TEST(LaunchInsightEndToEnd, ContextOpensWithASummaryInPlainWords) {
  ProgramFolder program;
  program.WriteSettings(kInsightSettings);
  mkdir((program.dir + "elsewhere").c_str(), 0755);
  const std::string self = platform::ReadLink("/proc/self/exe");
  const std::string dir = program.dir;
  const std::string report = Start({program.program}, {"A=1"}, [&dir] {
    setsid();  // no controlling terminal
    (void)chdir((dir + "elsewhere").c_str());
  });
  const std::vector<std::string> context = SectionLines(report, "Context");
  ASSERT_FALSE(context.empty()) << report;
  EXPECT_EQ(context[0], "Started by " + self.substr(self.rfind('/') + 1) + " (pid " + std::to_string(getpid()) +
                            ") without a terminal; input: nothing (/dev/null); output: pipe; directory: " + dir +
                            "elsewhere");
  // The record keeps the raw lines: no summary, standard handles by number alone.
  std::string record_file;
  for (const std::string& name : program.OutputFiles()) {
    if (name.ends_with("_RUN.json")) record_file = program.Read(name);
  }
  const auto record = text::ReadLaunchRecord(record_file);
  ASSERT_TRUE(record.has_value());
  ASSERT_FALSE(record->context.empty());
  EXPECT_EQ(record->context[0], "Directory: " + dir + "elsewhere");
  EXPECT_TRUE(Has(record->context, "Handle 0: device /dev/null"));
}

// A list variable is compared entry by entry: a moved entry is said to have moved.
TEST(LaunchInsightEndToEnd, ChangesSayWhatHappenedToPathEntries) {
  ProgramFolder program;
  program.WriteSettings(kInsightSettings);
  Start({program.program}, {"A=1", "PATH=/usr/local/bin:/usr/bin:/bin"});
  const std::string report = Start({program.program}, {"A=1", "PATH=/usr/bin:/bin:/usr/local/bin"});
  const std::vector<std::string> changes = SectionLines(report, "Changes");
  ASSERT_GE(changes.size(), 1u) << report;
  EXPECT_EQ(std::vector<std::string>(changes.begin() + 1, changes.end()),
            (std::vector<std::string>{"Legend: - gone, + new, ~ changed", "Environment:",
                                      "~PATH: /usr/local/bin moved to the end", "StdIn: same"}))
      << report;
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
  // Three damaged ones written after the first launch's record, so all are tried before it,
  // the newest first, whatever their names say.
  rename((program.dir + first).c_str(), (program.dir + "20000101_000000_000_RUN.json").c_str());
  platform::WriteWholeFile(program.dir + "20990101_000000_000_RUN.json", "{\"later\":true}");
  platform::WriteWholeFile(program.dir + "20000101_000000_001_RUN.json", "not json");
  mkdir((program.dir + "20000101_000000_002_RUN.json").c_str(), 0755);
  const time_t now = time(nullptr);
  SetTime(program.dir + "20000101_000000_002_RUN.json", now + 3);
  SetTime(program.dir + "20000101_000000_001_RUN.json", now + 2);
  SetTime(program.dir + "20990101_000000_000_RUN.json", now + 1);

  const std::string report = Start({program.program, "second"}, {"A=1", "B=2"});
  EXPECT_EQ(NamedOnly(SectionLines(report, "Changes")),
            (std::vector<std::string>{"Compared with: 20000101_000000_000_RUN.json",
                                      "Skipped: 20000101_000000_002_RUN.json (not a readable launch record)",
                                      "Skipped: 20000101_000000_001_RUN.json (not a readable launch record)",
                                      "Skipped: 20990101_000000_000_RUN.json (not a readable launch record)",
                                      "Legend: - gone, + new, ~ changed", "Command line and parameters:",
                                      "~Commandline: " + program.program + " first -> " + program.program + " second",
                                      "~Param 1: first -> second", "Environment:", "+B=2", "StdIn: same"}))
      << report;
}

// The earlier launch is the one that ran last, though its name says a later local time: a
// launch under another TZ is compared with it, and the TZ change is named like any other.
TEST(LaunchInsightEndToEnd, ComparesWithTheLaunchBeforeUnderAnotherTimeZone) {
  ProgramFolder program;
  program.WriteSettings(kInsightSettings);
  Start({program.program, "east"}, {"A=1", "TZ=EAST-14"});  // 14 hours ahead of UTC
  const std::string east = RecordOf(program, "");
  ASSERT_FALSE(east.empty());
  const std::string report = Start({program.program, "west"}, {"A=1", "TZ=WEST+12"});  // 12 behind
  const std::string west = RecordOf(program, "");
  ASSERT_LT(west, east);  // named a day earlier, written after
  EXPECT_EQ(NamedOnly(SectionLines(report, "Changes")),
            (std::vector<std::string>{"Compared with: " + east, "Legend: - gone, + new, ~ changed",
                                      "Command line and parameters:",
                                      "~Commandline: " + program.program + " east -> " + program.program + " west",
                                      "~Param 1: east -> west", "Environment:", "~TZ: EAST-14 -> WEST+12", "StdIn: same"}))
      << report;
}

// CompareWith=first compares every launch with the first; a stamp with the launch it names;
// a stamp of no record with none. The line names the record, how long before, and where it
// came from: this test's program, without a terminal.
TEST(LaunchInsightEndToEnd, CompareWithChoosesTheRecordAndTellsWhereItCameFrom) {
  ProgramFolder program;
  auto settings = [&program](const std::string& compare_with) {
    program.WriteSettings("[LogTo]\r\nScreen=0\r\nStdOut=1\r\n[Report]\r\nChanges=1\r\nCompareWith=" + compare_with +
                          "\r\n");
  };
  const auto no_terminal = [] { setsid(); };
  settings("first");
  Start({program.program, "one"}, {"A=1"}, no_terminal);
  const std::string first = RecordOf(program, "");
  ASSERT_FALSE(first.empty());
  Start({program.program, "two"}, {"A=1"}, no_terminal);
  const std::string second = RecordOf(program, first);
  ASSERT_FALSE(second.empty());

  std::vector<std::string> changes = SectionLines(Start({program.program, "three"}, {"A=1"}), "Changes");
  ASSERT_GE(changes.size(), 2u);
  const std::string test_program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  EXPECT_TRUE(changes[0].starts_with("Compared with: " + first + ", ")) << changes[0];
  EXPECT_NE(changes[0].find(" s earlier, "), std::string::npos) << changes[0];
  EXPECT_TRUE(changes[0].ends_with(", from " + test_program + ", no terminal")) << changes[0];
  EXPECT_TRUE(Has(changes, "~Param 1: one -> three")) << changes[1];

  settings(second.substr(0, second.find("_RUN.json")));
  changes = NamedOnly(SectionLines(Start({program.program, "four"}, {"A=1"}), "Changes"));
  ASSERT_GE(changes.size(), 2u);
  EXPECT_EQ(changes[0], "Compared with: " + second);
  EXPECT_TRUE(Has(changes, "~Param 1: two -> four")) << changes[1];

  settings("20000101_000000_000");
  EXPECT_EQ(SectionLines(Start({program.program, "five"}, {"A=1"}), "Changes"),
            (std::vector<std::string>{"Compared with: none (20000101_000000_000 not found)"}));
}

// A program that works from a terminal and fails from a desktop entry: one launch from a
// terminal's set-up, two from a bare one, then the third compared with the first. Its Changes
// name the terminal launch and say, under the legend and in their groups, what the desktop
// dropped.
TEST(LaunchInsightEndToEnd, ADesktopLaunchComparedWithTheTerminalOne) {
  ProgramFolder program;
  auto settings = [&program](const std::string& compare_with) {
    program.WriteSettings("[LogTo]\r\nScreen=0\r\nStdOut=1\r\n[Report]\r\nChanges=1\r\nCompareWith=" + compare_with +
                          "\r\n");
  };
  // A session of its own with a terminal of its own, as a terminal window gives its shell.
  const auto from_terminal = [] {
    setsid();
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(126);
    const int terminal = open(ptsname(master), O_RDWR);  // the first one opened becomes the session's
    if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(126);
    if (chdir("/tmp") != 0) _exit(126);
  };
  const auto from_desktop = [] {
    setsid();
    if (chdir("/") != 0) _exit(126);
  };
  const std::vector<std::string> terminal_env = {"A=1", "MYAPP_CONFIG=/home/me/.myapp",
                                                 "PATH=/home/me/.local/bin:/usr/bin:/bin"};
  const std::vector<std::string> desktop_env = {"A=1", "PATH=/usr/bin:/bin"};

  settings("");
  Start({program.program, "file.txt"}, terminal_env, from_terminal);
  const std::string terminal_record = RecordOf(program, "");
  ASSERT_FALSE(terminal_record.empty());
  Start({program.program, "file.txt"}, desktop_env, from_desktop);
  ASSERT_FALSE(RecordOf(program, terminal_record).empty());
  settings("first");
  const std::string report = Start({program.program, "file.txt"}, desktop_env, from_desktop);
  const std::vector<std::string> changes = SectionLines(report, "Changes");
  ASSERT_GE(changes.size(), 2u) << report;
  EXPECT_TRUE(changes[0].starts_with("Compared with: " + terminal_record + ", ")) << changes[0];
  EXPECT_NE(changes[0].find(" on /dev/pts/"), std::string::npos) << changes[0];
  EXPECT_EQ(changes[1], "Legend: - gone, + new, ~ changed");
  const auto at = [&changes](const std::string& line) {
    return std::find(changes.begin(), changes.end(), line) - changes.begin();
  };
  const auto size = static_cast<ptrdiff_t>(changes.size());
  EXPECT_LT(at("Where and who:"), at("~Directory: /tmp -> /")) << report;
  EXPECT_LT(at("~Directory: /tmp -> /"), size) << report;
  const auto terminal = std::find_if(changes.begin(), changes.end(), [](const std::string& line) {
    return line.starts_with("~Terminal: /dev/pts/") && line.ends_with(" -> none");
  });
  EXPECT_NE(terminal, changes.end()) << report;
  EXPECT_LT(at("Where and who:"), terminal - changes.begin());
  EXPECT_LT(at("Environment:"), at("-MYAPP_CONFIG=/home/me/.myapp")) << report;
  EXPECT_LT(at("-MYAPP_CONFIG=/home/me/.myapp"), size) << report;
  EXPECT_LT(at("Environment:"), at("~PATH: without /home/me/.local/bin")) << report;
  EXPECT_LT(at("~PATH: without /home/me/.local/bin"), size) << report;
  EXPECT_LT(at("Where and who:"), at("Environment:"));
}

// The lines of a section that start with prefix.
std::vector<std::string> LinesStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (line.starts_with(prefix)) out.push_back(line);
  }
  return out;
}

// The desktop entry the launcher names, beside what arrived. A launcher that starts the
// program itself (its pid is the program's: sh's exec stands for it) with two names for %F;
// a shell-based launcher that cuts one name for %f at its spaces (its pid is the program's
// parent); a variable come down from an earlier launch, naming its entry, not read; an entry
// that is not a file; and with Context off, none of it.
TEST(LaunchInsightEndToEnd, TheDesktopEntryBesideWhatArrived) {
  ProgramFolder program;
  program.WriteSettings("[LogTo]\r\nScreen=0\r\nStdOut=1\r\n[Report]\r\nContext=1\r\n");
  const std::string files_entry = program.dir + "files.desktop";
  const std::string one_entry = program.dir + "one.desktop";
  platform::WriteWholeFile(files_entry, "[Desktop Entry]\nType=Application\nName=Tarvel\nExec=tarvel %F --x\n");
  platform::WriteWholeFile(one_entry, "[Desktop Entry]\nType=Application\nName=Tarvel\nExec=tarvel %f\n");
  const auto desktop = [](const std::string& report) {
    return LinesStarting(SectionLines(report, "Context"), "Desktop entry");
  };

  // The launcher's own child: the pid it names is the program's.
  std::string report = Start({"/bin/sh", "-c", "export GIO_LAUNCHED_DESKTOP_FILE_PID=$$; exec \"$0\" \"$@\"",
                              program.program, "/home/me/My Files/a b.txt", "/home/me/c d.txt", "--x"},
                             {"GIO_LAUNCHED_DESKTOP_FILE=" + files_entry, "PATH=/usr/bin:/bin"});
  EXPECT_EQ(desktop(report),
            (std::vector<std::string>{"Desktop entry: " + files_entry + " (named by the launcher for this process)",
                                      "Desktop entry Exec: tarvel %F --x",
                                      "Desktop entry Param 0: the program, from \"tarvel\"",
                                      "Desktop entry Param 1: from %F", "Desktop entry Param 2: from %F",
                                      "Desktop entry Param 3: from \"--x\" as written"}))
      << report;

  // A shell-based launcher: the name comes unquoted into its command line, and the program is
  // the shell's child.
  report = Start({"/bin/sh", "-c", "export GIO_LAUNCHED_DESKTOP_FILE_PID=$$; \"$0\" $1; exit 0", program.program,
                  "/home/me/My Files/report 2027.txt"},
                 {"GIO_LAUNCHED_DESKTOP_FILE=" + one_entry, "PATH=/usr/bin:/bin"});
  EXPECT_EQ(SectionLines(report, "Params").size(), 4u) << report;
  EXPECT_EQ(desktop(report),
            (std::vector<std::string>{
                "Desktop entry: " + one_entry + " (named by the launcher for its parent)",
                "Desktop entry Exec: tarvel %f", "Desktop entry Param 0: the program, from \"tarvel\"",
                "Desktop entry Param 1: from %f; looks wrong: one file name arrived as 3 parameters (cut at its spaces?)",
                "Desktop entry Param 2: from %f, as part 2 of 3", "Desktop entry Param 3: from %f, as part 3 of 3"}))
      << report;

  // Inherited: the pid is neither this process's nor its parent's (1 is init's), so the entry
  // is someone else's and is not read, not even when it would say the same.
  report = Start({program.program, "/home/me/a.txt"},
                 {"GIO_LAUNCHED_DESKTOP_FILE=" + one_entry, "GIO_LAUNCHED_DESKTOP_FILE_PID=1", "PATH=/usr/bin:/bin"});
  std::vector<std::string> lines = desktop(report);
  ASSERT_EQ(lines.size(), 1u) << report;
  EXPECT_TRUE(lines[0].starts_with("Desktop entry: " + one_entry + " is another launch's, not read (its pid 1; "))
      << lines[0];
  report = Start({program.program}, {"GIO_LAUNCHED_DESKTOP_FILE=" + one_entry, "PATH=/usr/bin:/bin"});
  lines = desktop(report);
  ASSERT_EQ(lines.size(), 1u) << report;
  EXPECT_TRUE(lines[0].starts_with("Desktop entry: " + one_entry + " is another launch's, not read (no pid given; "))
      << lines[0];

  // Read as any file: a FIFO under the name is never opened (the read would wait for ever), a
  // missing entry said in one line.
  const std::string fifo = program.dir + "fifo.desktop";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& [entry, why] : {std::pair{fifo, std::string("not a regular file")},
                                   std::pair{program.dir + "gone.desktop", std::string("nothing is there")}}) {
    report = Start({"/bin/sh", "-c", "export GIO_LAUNCHED_DESKTOP_FILE_PID=$$; exec \"$0\"", program.program},
                   {"GIO_LAUNCHED_DESKTOP_FILE=" + entry, "PATH=/usr/bin:/bin"});
    EXPECT_EQ(desktop(report), std::vector<std::string>{"Desktop entry: " + entry + " cannot be read (" + why + ")"})
        << report;
  }

  // Context off: the report is the one without the entry, byte for byte, and nothing else is
  // written.
  program.WriteSettings("[LogTo]\r\nScreen=0\r\nStdOut=1\r\n[Report]\r\nContext=0\r\n[SaveToFile]\r\nRecord=1\r\n");
  report = Start({"/bin/sh", "-c", "export GIO_LAUNCHED_DESKTOP_FILE_PID=$$; exec \"$0\" \"$@\"", program.program,
                  "/tmp/a b"},
                 {"GIO_LAUNCHED_DESKTOP_FILE=" + one_entry, "PATH=/usr/bin:/bin"});
  EXPECT_EQ(report.find("Desktop entry"), std::string::npos) << report;
  const std::string record = RecordOf(program, "");
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(program.Read(record).find("Desktop entry"), std::string::npos);
}

// Files under a record's name that would cost far more than a record are looked at, not
// read: a sparse file claiming 1 GiB, a link to a file that reads on and on, a small file of
// millions of JSON values. The program stays small.
TEST(LaunchInsightEndToEnd, OversizedRecordsAreSkippedUnread) {
  ProgramFolder program;
  program.WriteSettings(kInsightSettings);
  Start({program.program, "first"}, {"A=1"});
  ASSERT_FALSE(RecordOf(program, "").empty());
  // Named and written before the others, so they are all tried first, by name or by time.
  const std::string first = "19990101_000000_000_RUN.json";
  rename((program.dir + RecordOf(program, "")).c_str(), (program.dir + first).c_str());
  const time_t now = time(nullptr);
  const std::string sparse = program.dir + "20000101_000000_001_RUN.json";
  {
    const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);
    close(fd);
  }
  SetTime(sparse, now + 1);
  std::string zeros = "[0";
  while (zeros.size() < (size_t{7} << 20)) zeros += ",0";
  platform::WriteWholeFile(program.dir + "20000101_000000_002_RUN.json", zeros + "]");
  SetTime(program.dir + "20000101_000000_002_RUN.json", now + 2);
  ASSERT_EQ(symlink("/proc/self/pagemap", (program.dir + "20000101_000000_003_RUN.json").c_str()), 0);
  SetTime(program.dir + "20000101_000000_003_RUN.json", now + 3);  // a link's time: the target's is asked

  long peak_kib = 0;
  const std::string report = Start({program.program, "second"}, {"A=1"}, [] {}, &peak_kib);
  const std::vector<std::string> changes = NamedOnly(SectionLines(report, "Changes"));
  ASSERT_GE(changes.size(), 3u) << report;
  EXPECT_EQ(changes[0], "Compared with: " + first);
  EXPECT_TRUE(Has(changes, "Skipped: 20000101_000000_001_RUN.json (not a readable launch record)")) << report;
  EXPECT_TRUE(Has(changes, "Skipped: 20000101_000000_002_RUN.json (not a readable launch record)")) << report;
  EXPECT_LT(peak_kib, 160 * 1024) << "peak " << peak_kib << " KiB";
}

// With every insight key on, an input larger than the memory the program may map is delivered
// exactly: to standard output, to the standard-input file, and summed up in the record.
TEST(LaunchInsightEndToEnd, LargeInputUnderAMemoryLimitIsDeliveredWhole) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under the limit";
#else
  ProgramFolder program;
  program.WriteSettings("[LogTo]\r\nScreen=0\r\nStdOut=1\r\n[Report]\r\nChanges=1\r\n"
                        "[SaveToFile]\r\nRecord=1\r\nStdInput=1\r\n");
  std::string line(98, 'a');
  line += "\r\n";
  testing_support::Launch launch;
  launch.argv = {program.program};
  launch.env = {"A=1"};
  launch.address_space_limit = long{512} << 20;
  launch.stdin_text.reserve(size_t{600} << 20);
  while (launch.stdin_text.size() < (size_t{600} << 20)) launch.stdin_text += line;
  const testing_support::Result result = testing_support::RunProgram(program.program, launch, 300);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(result.out.ends_with("* StdIn:\r\n" + launch.stdin_text));
  EXPECT_EQ(result.out.size() - result.out.find("* StdIn:\r\n") - 10, launch.stdin_text.size());
  std::string record_name, sin_name;
  for (const std::string& name : program.OutputFiles()) {
    if (name.ends_with("_RUN.json")) record_name = name;
    if (name.ends_with("_SIN.txt")) sin_name = name;
  }
  ASSERT_FALSE(sin_name.empty());
  EXPECT_TRUE(program.Read(sin_name) == launch.stdin_text);
  const std::optional<text::LaunchRecord> record = text::ReadLaunchRecord(program.Read(record_name));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->stdin_summary.bytes, launch.stdin_text.size());
  EXPECT_EQ(record->stdin_summary.sha256, text::Sha256Hex(launch.stdin_text));
#endif
}

// The record sums up standard input as received: its hash is what sha256sum says of the
// input, whatever the line ends, while the report keeps its line text.
TEST(LaunchInsightEndToEnd, RecordHashesTheInputAsReceived) {
  const struct {
    const char* name;
    std::string input;
    const char* sha256sum;  // sha256sum of input
    const char* line_ends;
    std::string report_part;
  } cases[] = {
      {"LF", "a\nb\n", "911169ddaaf146aff539f58c26c489af3b892dff0fe283c1c264c65ae5aa59a2", "LF", "a\r\nb\r\n"},
      {"CR LF", "a\r\nb\r\n", "58055bdcc73787eb88c78d36f0b4939e9c5dc1c3ad17e25cc85a6833cf1a0cab", "CR LF", "a\r\nb\r\n"},
      {"CR", "a\rb\r", "95214dcabd7c592744f2ed461262a22b05fc1b2fd6f332bc83d0acf23193f15b", "CR", "ab\r\n"},
      {"NUL", std::string("a\0b\n\0", 5), "ddbb23b9170ce269159f1fcfb32d01ec4ed796a9ef0ef26c7e17c5e45da5c119",
       "LF, none at the end", std::string("a\0b\r\n\0\r\n", 8)},
      {"no final line end", "a\nb", "7e18f737311b2dc3b2f269dd78396b0351f14fb66efa879f768cb23181883c78",
       "LF, none at the end", "a\r\nb\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder program;
    program.WriteSettings("[LogTo]\r\nScreen=0\r\nStdOut=1\r\n[SaveToFile]\r\nRecord=1\r\n");
    testing_support::Launch launch;
    launch.argv = {program.program};
    launch.stdin_text = c.input;
    const testing_support::Result result = testing_support::RunProgram(program.program, launch);
    EXPECT_TRUE(result.out.ends_with("* StdIn:\r\n" + c.report_part));
    const std::optional<text::LaunchRecord> record = text::ReadLaunchRecord(program.Read(RecordOf(program, "")));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->stdin_summary.sha256, c.sha256sum);
    EXPECT_EQ(record->stdin_summary.bytes, c.input.size());
    EXPECT_EQ(record->stdin_summary.line_ends, c.line_ends);
  }
}

// The same lines with other line ends: Changes says that much, not that the input changed.
TEST(LaunchInsightEndToEnd, ChangesNamesLineEndsThatAloneDiffer) {
  ProgramFolder program;
  program.WriteSettings("[LogTo]\r\nScreen=0\r\nStdOut=1\r\n[Report]\r\nChanges=1\r\n");
  testing_support::Launch launch;
  launch.argv = {program.program};
  launch.stdin_text = "a\nb\n";
  ASSERT_EQ(testing_support::RunProgram(program.program, launch).exit_code, 0);
  launch.stdin_text = "a\r\nb\r\n";
  const testing_support::Result result = testing_support::RunProgram(program.program, launch);
  EXPECT_TRUE(Has(SectionLines(result.out, "Changes"), "~StdIn: same lines, line ends LF -> CR LF")) << result.out;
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
