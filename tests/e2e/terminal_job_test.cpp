// Tarvel waiting for the program it started, in a terminal as a user drives it: an interactive
// shell with job control in a pseudo-terminal, keys typed, the job stopped and brought back,
// signals sent to the job's process. Each row runs the program directly and through a stand-in
// that starts it and waits (CopyInput), and must look the same both ways. And a stand-in ended
// while it still feeds the program's input.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/fd_posix.h"
#include "platform/file_io.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

using testing_support::Launch;
using testing_support::ProgramFolder;
using testing_support::Result;
using testing_support::RunProgram;

namespace {

constexpr int kWaitSeconds = 60;  // for each thing awaited; a loaded machine is slow, never this slow
constexpr char kPrompt[] = "PROMPT> ";

// Whether a process other than a zombie is in group.
bool GroupHasLiveProcess(pid_t group) {
  bool live = false;
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return false;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::string stat;
    if (platform::ReadWholeFile(std::string("/proc/") + entry->d_name + "/stat", stat) != platform::FileRead::kRead) {
      continue;
    }
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size()) continue;
    char state = 0;
    int parent = 0, process_group = 0;
    if (std::sscanf(stat.c_str() + paren + 2, "%c %d %d", &state, &parent, &process_group) == 3 &&
        process_group == group && state != 'Z') {
      live = true;
    }
  }
  closedir(dir);
  return live;
}

// The processes of group as "pid comm state" lines, to tell where a row got stuck.
std::string GroupStates(pid_t group) {
  std::string states;
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return states;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::string stat;
    if (platform::ReadWholeFile(std::string("/proc/") + entry->d_name + "/stat", stat) != platform::FileRead::kRead) {
      continue;
    }
    const size_t paren = stat.rfind(')');
    char state = 0;
    int parent = 0, process_group = 0;
    if (paren != std::string::npos && paren + 2 < stat.size() &&
        std::sscanf(stat.c_str() + paren + 2, "%c %d %d", &state, &parent, &process_group) == 3 &&
        process_group == group) {
      states += stat.substr(0, paren + 3) + "\n";
    }
  }
  closedir(dir);
  return states;
}

// An interactive shell on a pseudo-terminal, typed at; everything it shows is kept.
class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave = ptsname(master_);
    shell_ = fork();
    if (shell_ == 0) {
      setsid();
      const int fd = open(slave.c_str(), O_RDWR);
      if (fd < 0) _exit(125);
      ioctl(fd, TIOCSCTTY, 0);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      if (fd > 2) close(fd);
      // As a user's terminal has them, whatever the test runner left.
      for (const int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGTERM, SIGHUP, SIGCHLD, SIGPIPE, SIGALRM}) {
        signal(sig, SIG_DFL);
      }
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-i"), const_cast<char*>("-m"), nullptr};
      char* const envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>("TERM=dumb"),
                            const_cast<char*>("PS1=PROMPT> "), const_cast<char*>("HOME=/"), nullptr};
      execve("/bin/sh", argv, envp);
      _exit(127);
    }
  }
  ~Terminal() {
    for (const pid_t group : groups_) kill(-group, SIGKILL);
    if (shell_ > 0) {
      kill(shell_, SIGKILL);
      waitpid(shell_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool Usable() const { return master_ >= 0 && shell_ > 0; }
  const std::string& Shown() const { return shown_; }

  void Type(const std::string& keys) { platform::WriteAll(master_, keys); }

  // Waits for text to be shown past what was awaited before; true once it is.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
    for (;;) {
      const size_t at = shown_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      using std::chrono::milliseconds;
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd wait {master_, POLLIN, 0};
      const int ready = poll(&wait, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno != EINTR) return false;
      if (ready <= 0) continue;
      char bytes[4096];
      const ssize_t n = read(master_, bytes, sizeof bytes);
      if (n > 0) shown_.append(bytes, static_cast<size_t>(n));
      else if (n == 0 || (errno != EINTR && errno != EAGAIN)) return false;
    }
  }

  // Killed with the terminal: whatever a failed row left behind.
  void Owns(pid_t group) { groups_.push_back(group); }

 private:
  int master_ = -1;
  pid_t shell_ = -1;
  std::string shown_;
  size_t seen_ = 0;
  std::vector<pid_t> groups_;
};

// What a row does: type keys, wait for what the terminal shows, signal the job's process (the
// group leader: the program itself, or Tarvel), make a file the program waits for, or write a
// line to the FIFO "go.fifo" it reads.
struct Step {
  enum Kind { kType, kShown, kSignal, kFile, kFeed } kind;
  std::string text;  // keys typed, text awaited, or the file's name
  int signal = 0;
};

Step Type(std::string keys) { return {Step::kType, std::move(keys)}; }
Step Shown(std::string text) { return {Step::kShown, std::move(text)}; }
Step Signal(int sig) { return {Step::kSignal, {}, sig}; }
Step File(std::string name) { return {Step::kFile, std::move(name)}; }
Step Feed() { return {Step::kFeed, {}}; }

struct Row {
  const char* name;
  std::string script;  // run as sh SCRIPT FOLDER
  std::vector<Step> steps;
  int status;  // as the shell tells it afterwards
};

// Runs row's program by command (a shell, or the stand-in for one) in a terminal; empty when
// everything went as the row says, else what did not and what the terminal showed.
std::string RunInTerminal(const Row& row, const std::string& command, const std::string& folder) {
  Terminal terminal;
  if (!terminal.Usable()) return "no terminal";
  if (!terminal.WaitFor(kPrompt)) return "no prompt:\n" + terminal.Shown();
  const std::string script = folder + "row.sh";
  // The job's process group is the job's first process: the program itself, or Tarvel.
  platform::WriteWholeFile(script, "awk '{print $5}' /proc/$$/stat > \"$1/group\"\n" + row.script);
  unlink((folder + "go").c_str());
  unlink((folder + "group").c_str());
  const std::string fifo = folder + "go.fifo";
  unlink(fifo.c_str());
  if (mkfifo(fifo.c_str(), 0600) != 0) return "no FIFO";
  // Held open for reading and writing until the row ends, so that the line waits there for the
  // program, stopped or not, and writing it never blocks.
  struct Held {
    int fd = -1;
    ~Held() {
      if (fd >= 0) close(fd);
    }
  } feed;
  terminal.Type(command + " " + script + " " + folder + " </dev/null\n");
  // Known once the program has shown something.
  const auto job = [&folder, &terminal] {
    std::string group;
    platform::ReadWholeFile(folder + "group", group);
    const pid_t id = static_cast<pid_t>(std::atoi(group.c_str()));
    if (id > 0) terminal.Owns(id);
    return id;
  };
  for (const Step& step : row.steps) {
    switch (step.kind) {
      case Step::kType: terminal.Type(step.text); break;
      case Step::kShown:
        if (!terminal.WaitFor(step.text)) {
          return "never shown: " + step.text + "\n" + terminal.Shown() + "\nthe job: " + GroupStates(job());
        }
        break;
      case Step::kSignal:
        if (job() <= 0) return "no job\n" + terminal.Shown();
        kill(job(), step.signal);
        break;
      case Step::kFile: platform::WriteWholeFile(folder + step.text, ""); break;
      case Step::kFeed:
        if (feed.fd < 0) feed.fd = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        platform::WriteAll(feed.fd, "go\n");
        break;
    }
  }
  if (!terminal.WaitFor(kPrompt)) return "no prompt after the job:\n" + terminal.Shown();
  terminal.Type("echo \"status $?\"\n");
  const std::string status = "status " + std::to_string(row.status) + "\r\n";
  if (!terminal.WaitFor(status)) return "not ended as " + status + terminal.Shown();
  // Nothing of the job goes on behind the shell's back.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
  const pid_t group = job();
  if (group <= 0) return "no job\n" + terminal.Shown();
  while (GroupHasLiveProcess(group)) {
    if (std::chrono::steady_clock::now() > deadline) return "the job's processes go on\n" + terminal.Shown();
    usleep(20000);
  }
  return {};
}

bool TerminalsAvailable() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  const bool usable = grantpt(master) == 0 && unlockpt(master) == 0 && ptsname(master) != nullptr &&
                      access(ptsname(master), R_OK | W_OK) == 0;
  close(master);
  return usable;
}

}  // namespace

// The key, the stop and the signal reach the program as they would with nobody in between; the
// shell sees one job, stopped when the program is, and gets the terminal back only when the
// program has ended (the next line typed goes to the program, and no process is left behind).
TEST(TerminalJob, AProgramStartedAndWaitedForIsDrivenAsIfStartedDirectly) {
  if (!TerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminal here";
  testing_support::TempFolder work;
  ASSERT_FALSE(work.dir.empty());
  ProgramFolder folder;
  folder.WriteSettings("[LogTo]\nScreen=0\n[Forward]\nProgram=/bin/sh\nKeepArgv0=1\nCopyInput=1\n");
  const std::string reply = "read line </dev/tty; echo \"got $line\"; ";
  const Row rows[] = {
      {"Ctrl+C to a program that handles it",
       "trap 'caught=1' INT; echo ready; while [ -z \"$caught\" ]; do sleep 0.05; done; echo caught; " + reply +
           "exit 3\n",
       {Shown("ready"), Type("\x03"), Shown("caught"), Type("hello\n"), Shown("got hello")},
       3},
      // Only built-in commands while the key may come: a shell that forks with vfork hangs
      // when the child it forked is stopped before its exec, started directly or not.
      {"Ctrl+Z, then fg",
       "echo ready; read go <\"$1/go.fifo\"; echo awake; " + reply + "exit 4\n",
       {Shown("ready"), Type("\x1a"), Shown("Stopped"), Shown(kPrompt), Feed(), Type("fg\n"), Shown("awake"),
        Type("hello\n"), Shown("got hello")},
       4},
      {"Ctrl+Z to a program that ignores it",
       "trap '' TSTP; echo ready; while [ ! -e \"$1/go\" ]; do sleep 0.05; done; echo awake; " + reply + "exit 4\n",
       {Shown("ready"), Type("\x1a"), File("go"), Shown("awake"), Type("hello\n"), Shown("got hello")},
       4},
      {"SIGTSTP sent to the job's process, then fg",
       "echo ready; while [ ! -e \"$1/go\" ]; do sleep 0.05; done; echo awake; " + reply + "exit 4\n",
       {Shown("ready"), Signal(SIGTSTP), Shown("Stopped"), Shown(kPrompt), File("go"), Type("fg\n"), Shown("awake"),
        Type("hello\n"), Shown("got hello")},
       4},
      {"a program that stops itself, then fg",
       "echo ready; kill -STOP $$; echo awake; " + reply + "exit 5\n",
       {Shown("ready"), Shown("Stopped"), Shown(kPrompt), Type("fg\n"), Shown("awake"), Type("hello\n"),
        Shown("got hello")},
       5},
      {"SIGTERM to a program that handles it",
       "trap 'echo ended; exit 6' TERM; echo ready; while :; do sleep 0.05; done\n",
       {Shown("ready"), Signal(SIGTERM), Shown("ended")},
       6},
      {"SIGTERM to a program that does not", "echo ready; while :; do sleep 0.05; done\n",
       {Shown("ready"), Signal(SIGTERM)}, 128 + SIGTERM},
      {"SIGHUP to a program that handles it",
       "trap 'echo ended; exit 7' HUP; echo ready; while :; do sleep 0.05; done\n",
       {Shown("ready"), Signal(SIGHUP), Shown("ended")},
       7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RunInTerminal(row, "/bin/sh", work.dir), "") << "started directly";
    EXPECT_EQ(RunInTerminal(row, folder.program, work.dir), "") << "through the stand-in";
  }
}

// Ended while it still feeds the program's input, the stand-in hands the signal on first: a
// program that the signal ends never takes the input read so far for the whole, and one that
// ignores it reads on to the real end, as each would started directly.
TEST(TerminalJob, AStandInEndedMidInputLeavesNoCutInputTakenAsWhole) {
  testing_support::TempFolder work;
  ASSERT_FALSE(work.dir.empty());
  // The producer writes 20 lines, then waits; the signal goes to the pipeline's last process
  // once wc runs (itself, or a child of the stand-in), and then the producer ends.
  const std::string pipeline =
      "work=$1 program=$2; shift 2\n"
      "( i=0; while [ $i -lt 20 ]; do echo $i; i=$((i+1)); done; : > \"$work/written\"; "
      "while [ ! -e \"$work/end\" ]; do sleep 0.05; done ) | \"$program\" \"$@\" &\n"
      "pid=$!\n"
      "runs() { [ \"$(cat /proc/$pid/comm 2>/dev/null)\" = wc ] && return 0; "
      "for c in $(cat /proc/$pid/task/*/children 2>/dev/null); do "
      "[ \"$(cat /proc/$c/comm 2>/dev/null)\" = wc ] && return 0; done; return 1; }\n"
      "until [ -e \"$work/written\" ] && runs; do sleep 0.05; done\n"
      "kill -TERM $pid\n"
      ": > \"$work/end\"\n"
      "wait $pid\n"
      "echo \"status $?\"\n";
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {"wc, which the signal ends", "/usr/bin/wc", {"-l"}, "status 143\n"},
      {"wc, the signal ignored", "/bin/sh", {"-c", "trap '' TERM; exec wc -l"}, "20\nstatus 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool through_stand_in : {false, true}) {
      SCOPED_TRACE(through_stand_in ? "through the stand-in" : "started directly");
      unlink((work.dir + "written").c_str());
      unlink((work.dir + "end").c_str());
      ProgramFolder folder;
      folder.WriteSettings("[LogTo]\nScreen=0\n[Forward]\nProgram=" + c.program + "\nKeepArgv0=1\nCopyInput=1\n");
      Launch launch;
      launch.argv = {"/bin/sh", "-c", pipeline, "sh", work.dir, through_stand_in ? folder.program : c.program};
      launch.argv.insert(launch.argv.end(), c.args.begin(), c.args.end());
      launch.env = {"PATH=/usr/bin:/bin"};
      const Result result = RunProgram("/bin/sh", launch, 60);
      EXPECT_EQ(result.exit_code, 0);
      EXPECT_EQ(result.out, c.out);
    }
  }
}
