// The program ended while its standard input still flows, where its side files can only be
// written under temporary names beside them (a file system without O_TMPFILE; here, without
// /proc to link an unnamed file by): no .tarvel- file may stay behind, and a signal still ends
// the program as that signal.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/program_run.h"

namespace {

using testing_support::ProgramFolder;

// The program started with no environment (so no display), standard input a pipe this test
// writes, /proc hidden; exit code 125 when /proc could not be hidden (not root).
struct Started {
  pid_t pid = -1;
  int input = -1;  // the pipe's writing end, non-blocking
};

Started Start(const ProgramFolder& folder, int ignored_signal) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    // Outlives exec: a program that never ends is ended all the same.
    alarm(120);
    dup2(ends[0], STDIN_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
      _exit(125);
    }
    signal(SIGPIPE, SIG_DFL);
    if (ignored_signal != 0) signal(ignored_signal, SIG_IGN);
    char* argv[] = {const_cast<char*>(folder.program.c_str()), nullptr};
    char* env[] = {nullptr};
    execve(folder.program.c_str(), argv, env);
    _exit(127);
  }
  close(ends[0]);
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  return {pid, ends[1]};
}

// The files in folder named as temporaries are.
std::vector<std::string> Temporaries(const ProgramFolder& folder) {
  std::vector<std::string> names;
  for (const std::string& name : folder.OutputFiles()) {
    if (name.starts_with(".tarvel-")) names.push_back(name);
  }
  return names;
}

enum class Fed { kGrowing, kEnded, kTimedOut };

// Feeds lines until both side files are there under temporary names and one has passed
// grown bytes: the program is then writing them. kEnded when the program ended first.
Fed FeedUntilGrowing(const Started& run, const ProgramFolder& folder, uint64_t grown, int& status) {
  std::string block;
  while (block.size() < 65536) block += "a line of standard input that keeps the side files growing\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(run.pid, &status, WNOHANG) == run.pid) return Fed::kEnded;
    const std::vector<std::string> names = Temporaries(folder);
    for (const std::string& name : names) {
      struct stat info {};
      if (names.size() == 2 && stat((folder.dir + name).c_str(), &info) == 0 && static_cast<uint64_t>(info.st_size) >= grown) {
        return Fed::kGrowing;
      }
    }
    pollfd writable {run.input, POLLOUT, 0};
    if (poll(&writable, 1, 10) == 1 && write(run.input, block.data(), block.size()) < 0 && errno != EAGAIN) {
      return Fed::kEnded;
    }
  }
  return Fed::kTimedOut;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(EndingDuringInput, NoTemporaryFileStaysWhateverEndsTheProgram) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own runtime needs /proc";
#endif
  std::signal(SIGPIPE, SIG_IGN);
  struct Case {
    const char* name;
    int signal;          // sent while the input flows; 0: none
    int ignored;         // left ignored by the launcher; 0: none
    bool input_ends;     // the input is closed afterwards
    int exit_code;       // -1: ended by the signal
  };
  const Case cases[] = {
      {"SIGINT", SIGINT, 0, false, -1},
      {"SIGTERM", SIGTERM, 0, false, -1},
      {"SIGHUP", SIGHUP, 0, false, -1},
      {"the input ends: every file in place, none left", 0, 0, true, 0},
      {"SIGHUP left ignored by the launcher ends nothing", SIGHUP, SIGHUP, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    folder.WriteSettings("[LogTo]\nFile=1\n[SaveToFile]\nStdInput=1\n");
    const Started run = Start(folder, c.ignored);
    ASSERT_GT(run.pid, 0);
    int status = 0;
    const Fed fed = FeedUntilGrowing(run, folder, uint64_t{4} << 20, status);
    if (fed == Fed::kEnded && WIFEXITED(status) && WEXITSTATUS(status) == 125) {
      close(run.input);
      GTEST_SKIP() << "hiding /proc needs root";
    }
    if (fed != Fed::kGrowing) {
      kill(run.pid, SIGKILL);
      WaitFor(run.pid);
      close(run.input);
      FAIL() << "the side files did not grow under temporary names";
    }
    if (c.signal != 0) kill(run.pid, c.signal);
    if (c.input_ends) close(run.input);
    status = WaitFor(run.pid);
    if (!c.input_ends) close(run.input);
    if (c.exit_code < 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    }
    EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
    // Nothing is put in place before the input ends; then both files are.
    EXPECT_EQ(folder.OutputFiles().size(), c.input_ends ? 2u : 0u);
  }
}

}  // namespace
