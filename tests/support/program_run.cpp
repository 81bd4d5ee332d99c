/*
 * Runs a copy of the built program in a forked child and collects what it wrote and how it ended.
 * ProgramFolder provides the copy, and RunProgram takes its path together with a Launch. The child
 * sets up its descriptors, limits, identity and namespaces in a fixed order, because later steps
 * take away what earlier ones need, and then calls exec. The parent meanwhile feeds input and
 * drains both outputs at the same time, so that no full pipe can stall the child, and only then
 * waits for its end.
 */
#include "support/program_run.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <sched.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/fd_posix.h"
#include "platform/file_io.h"

namespace testing_support {
namespace {

// The pointers borrow the strings' own buffers, so the vector passed in must stay alive and
// unchanged until exec. A null pointer ends the list as exec requires: two strings give three
// entries.
std::vector<char*> CStrings(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// Reads until every write end of the pipe is closed, or until an error other than an interrupted
// call; what came before the error is kept.
std::string Drain(int fd) {
  std::string bytes;
  char block[65536];
  for (;;) {
    ssize_t n = read(fd, block, sizeof block);
    if (n > 0) {
      bytes.append(block, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return bytes;
}

// In the child: root becomes "/" with the system's folders bound in, so that programs still
// find their libraries. False when that can't be done (not root).
bool EnterRoot(const std::string& root) {
  // Private propagation keeps the mounts below from spreading into the system's own namespace.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  for (const char* name : {"usr", "etc", "dev", "proc", "lib", "lib64", "bin", "sbin"}) {
    const std::string system = std::string("/") + name;
    // root must end with a slash: "/tmp/x/" gives "/tmp/x/usr". It must not hold these names yet,
    // since mkdir and symlink fail on one that exists.
    const std::string inside = root + name;
    struct stat info {};
    if (lstat(system.c_str(), &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) {  // merged /usr: /lib is a link to usr/lib
      char target[4096];
      const ssize_t n = readlink(system.c_str(), target, sizeof target - 1);
      if (n <= 0) return false;
      target[n] = '\0';
      if (symlink(target, inside.c_str()) != 0) return false;
      continue;
    }
    if (mkdir(inside.c_str(), 0755) != 0 || mount(system.c_str(), inside.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
      return false;
    }
  }
  // chroot leaves the working directory outside the new root, so chdir must follow it.
  return chroot(root.c_str()) == 0 && chdir("/") == 0;
}

}  // namespace

ProgramFolder::ProgramFolder() {
  char name[] = "/tmp/tarvel-e2e-XXXXXX";
  if (mkdtemp(name) == nullptr) std::abort();
  // mkdtemp makes the folder for its owner alone; a program dropped to another user must still be
  // able to enter it.
  chmod(name, 0755);
  dir = std::string(name) + "/";
  program = dir + "tarvel";
  std::string bytes;
  platform::ReadWholeFile(TARVEL_BINARY, bytes);
  platform::WriteWholeFile(program, bytes);
  chmod(program.c_str(), 0755);
}

ProgramFolder::~ProgramFolder() { std::system(("rm -rf '" + dir + "'").c_str()); }

void ProgramFolder::WriteSettings(const std::string& ini) const {
  platform::WriteWholeFile(dir + "Tarvel.ini", ini);
}

std::vector<std::string> ProgramFolder::OutputFiles() const {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != ".." && name != "tarvel" && name != "Tarvel.ini") names.push_back(name);
    }
    closedir(d);
  }
  // readdir gives names in no set order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ProgramFolder::Read(const std::string& name) const {
  std::string bytes;
  platform::ReadWholeFile(dir + name, bytes);
  return bytes;
}

Result RunProgram(const std::string& program, const Launch& launch, int timeout_seconds) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    return {};
  }
  // A program may end without reading its input. The feeder's write then has to fail with an error
  // instead of killing the test process.
  std::signal(SIGPIPE, SIG_IGN);
  std::string program_bytes;
  if (launch.started_by == StartedBy::MemoryFile) platform::ReadWholeFile(program, program_bytes);
  int terminal = -1;
  std::string terminal_name;
  if (launch.input == Input::Terminal) {
    terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return {};
    terminal_name = ptsname(terminal);
  }
  pid_t pid = fork();
  if (pid == 0) {
    // A program that hangs with its output open would keep the readers below waiting for
    // ever: the alarm outlives exec and ends it.
    alarm(static_cast<unsigned>(timeout_seconds) + 5);
    switch (launch.input) {
      case Input::Text: dup2(in_pipe[0], 0); break;
      case Input::Closed: close(0); break;
      case Input::Directory: {
        int fd = open("/", O_RDONLY | O_DIRECTORY);
        dup2(fd, 0);
        close(fd);
        break;
      }
      case Input::Terminal: {
        // A new session has no controlling terminal, so the terminal opened next becomes the
        // program's own.
        setsid();
        int fd = open(terminal_name.c_str(), O_RDWR);
        dup2(fd, 0);
        close(fd);
        break;
      }
    }
    switch (launch.output) {
      case Output::Capture:
      case Output::EarlyClosedPipe: dup2(out_pipe[1], 1); break;
      case Output::NonBlockingSlowReader:
        dup2(out_pipe[1], 1);
        // The flag belongs to the pipe's write end only; the parent's read end still blocks, as
        // Drain needs.
        fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
        break;
      case Output::Closed: close(1); break;
      case Output::DevFull: {
        int fd = open("/dev/full", O_WRONLY);
        dup2(fd, 1);
        close(fd);
        break;
      }
    }
    dup2(err_pipe[1], 2);
    if (launch.file_size_limit >= 0) {
      rlimit limit {static_cast<rlim_t>(launch.file_size_limit), static_cast<rlim_t>(launch.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (launch.terminal_keys) {
      // An ignored signal stays ignored across exec, so the default has to be put back here.
      signal(SIGINT, SIG_DFL);
      signal(SIGQUIT, SIG_DFL);
    }
    if (launch.core_dumps) {
      rlimit limit {};
      if (getrlimit(RLIMIT_CORE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_CORE, &limit);
      }
    }
    if (launch.address_space_limit >= 0) {
      rlimit limit {static_cast<rlim_t>(launch.address_space_limit), static_cast<rlim_t>(launch.address_space_limit)};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (launch.as_unprivileged_user && geteuid() == 0) {
      // The group goes first: after setuid the process may no longer change it.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
    }
    if (launch.hide_proc) {
      if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
        _exit(125);
      }
    }
    int memory_file = -1;
    if (launch.started_by == StartedBy::MemoryFile) {
      memory_file = memfd_create("tarvel", MFD_CLOEXEC);
      if (memory_file < 0 || !platform::WriteAll(memory_file, program_bytes)) _exit(127);
    }
    // The memory file is already open and stays usable after the root changes. The program's path
    // and working_folder, however, are looked up inside the new root.
    if (!launch.root_folder.empty() && !EnterRoot(launch.root_folder)) _exit(125);
    if (!launch.working_folder.empty() && chdir(launch.working_folder.c_str()) != 0) _exit(125);
    signal(SIGPIPE, SIG_DFL);
    std::vector<char*> env = CStrings(launch.env);
    switch (launch.started_by) {
      case StartedBy::Path: {
        std::vector<char*> argv = CStrings(launch.argv);
        execve(program.c_str(), argv.data(), env.data());
        break;
      }
      case StartedBy::DynamicLoader: {
        static const std::string loader = "/lib64/ld-linux-x86-64.so.2";
        std::vector<std::string> args = {loader, program};
        // The loader takes the program's path in place of argv[0]: {"tarvel", "-x"} becomes
        // loader, program, "-x".
        if (!launch.argv.empty()) args.insert(args.end(), launch.argv.begin() + 1, launch.argv.end());
        std::vector<char*> argv = CStrings(args);
        execve(loader.c_str(), argv.data(), env.data());
        break;
      }
      case StartedBy::MemoryFile: {
        std::vector<char*> argv = CStrings(launch.argv);
        fexecve(memory_file, argv.data(), env.data());
        break;
      }
    }
    // Reached only when exec failed. _exit leaves out the exit handlers and buffered output that
    // fork copied from the test process.
    _exit(127);
  }
  // While the parent held a write end, Drain would never see the end of the output. While it held
  // in_pipe[0], the feeder could wait for ever on a program that leaves its input unread.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (launch.output == Output::EarlyClosedPipe) close(out_pipe[0]);

  // Feeding has a thread of its own because a program may fill its output pipe before it reads all
  // its input; doing one after the other would leave both sides waiting.
  std::thread feeder([&] {
    if (launch.input == Input::Text) platform::WriteAll(in_pipe[1], launch.stdin_text);
    close(in_pipe[1]);
  });
  Result result;
  std::thread err_reader([&] { result.err = Drain(err_pipe[0]); });
  // The pause lets the pipe fill up, so that a program with enough output meets a write that would
  // block.
  if (launch.output == Output::NonBlockingSlowReader) usleep(300000);
  if (launch.output != Output::EarlyClosedPipe) result.out = Drain(out_pipe[0]);

  int status = 0;
  // waited counts milliseconds in steps of 10, starting once the output has been drained; a hang
  // before that is ended by the child's alarm.
  for (int waited = 0;; waited += 10) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (waited > timeout_seconds * 1000) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(10000);
  }
  feeder.join();
  err_reader.join();
  if (launch.output != Output::EarlyClosedPipe) close(out_pipe[0]);
  close(err_pipe[0]);
  // The master side stays open until the child has ended, since closing it would hang up the
  // program's terminal.
  if (terminal >= 0) close(terminal);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace testing_support
