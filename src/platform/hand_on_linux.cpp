#include "platform/hand_on.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/fd_posix.h"
#include "platform/file_io.h"
#include "platform/hand_on_notes_linux.h"
#include "platform/hand_on_signals_linux.h"
#include "platform/hand_on_system.h"
#include "platform/launch_capture_posix.h"
#include "platform/named_temporaries.h"
#include "platform/program_mark.h"
#include "platform/owned_fd_posix.h"
#include "platform/process_start.h"
#include "platform/signal_masks_linux.h"

namespace platform {

struct HandOnWatch {
  std::shared_ptr<const void> signals;  // held until the program has ended
  std::atomic<bool> feeding{false};     // its input is still being fed
  bool watched = false;                 // a thread of its own waits (else WaitForHandOn does)
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  ProgramEnd end;
};

struct HandOnKept {
  bool argv_given = false;  // the launcher gave parameter 0 at least (argv is not empty)
  sigset_t blocked{};
  sigset_t ignored{};
  bool descriptors_known = false;
  std::vector<int> descriptors;  // open at start, sorted
};

namespace {

// The descriptors open now, for the ones of this process's own.
std::vector<int> OpenDescriptors() {
  std::vector<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return fds;
  const int own = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != own) fds.push_back(fd);
  }
  closedir(dir);
  std::sort(fds.begin(), fds.end());
  return fds;
}

bool OpenAtStart(const HandOnKept& kept, int fd) {
  return std::binary_search(kept.descriptors.begin(), kept.descriptors.end(), fd);
}

// Descriptors of this process's own that would outlive an exec: none should (everything is
// opened close-on-exec), but a library's slip must not reach the program.
// Marked close-on-exec where the kernel can, one call per gap between the ones open at start:
// cheaper than listing /proc/self/fd again. False where it can't (before Linux 5.11), or when
// the start left too many gaps for that to pay; what was marked stays marked, no harm done.
bool MarkOwnCloseOnExec(const HandOnKept& kept) {
  if (kept.descriptors.size() > 16) return false;
  unsigned first = 3;
  for (const int fd : kept.descriptors) {
    const unsigned at = static_cast<unsigned>(fd);
    if (at < first) continue;
    if (at > first && close_range(first, at - 1, CLOSE_RANGE_CLOEXEC) != 0) return false;
    first = at + 1;
  }
  return close_range(first, ~0u, CLOSE_RANGE_CLOEXEC) == 0;
}

std::vector<int> Strays(const HandOnKept& kept) {
  std::vector<int> strays;
  if (!kept.descriptors_known || MarkOwnCloseOnExec(kept)) return strays;
  for (const int fd : OpenDescriptors()) {
    if (fd <= 2 || OpenAtStart(kept, fd)) continue;
    const int flags = fcntl(fd, F_GETFD);
    if (flags != -1 && (flags & FD_CLOEXEC) == 0) strays.push_back(fd);
  }
  return strays;
}

// The dispositions a program started now must be given back: each signal ignored at start
// ignored again, and each one ignored now that was not then set to its default. A handler goes
// back to the default by itself at exec, so most signals need nothing. Where /proc can't tell
// what is ignored now, every signal is set.
struct SignalRestore {
  int count = 0;
  int signal[NSIG] = {};
  bool ignore[NSIG] = {};
};

SignalRestore DispositionsToRestore(const HandOnKept& kept) {
  SignalRestore restore;
  const std::optional<SignalMasks> now = KernelSignalMasks();
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    const bool ignored_then = sigismember(&kept.ignored, sig) == 1;
    if (now && !ignored_then && !now->Ignores(sig)) continue;
    restore.signal[restore.count] = sig;
    restore.ignore[restore.count] = ignored_then;
    ++restore.count;
  }
  return restore;
}

// Between fork and exec, or right before an exec in place: only calls that are safe there.
// Standard descriptors closed at start are closed again (they were held on the null device),
// signals get the dispositions and the mask the launcher gave.
void PrepareForProgram(const HandOnKept& kept, const std::vector<int>& strays, int input, const SignalRestore& restore) {
  if (input >= 0) dup2(input, STDIN_FILENO);
  if (kept.descriptors_known) {
    for (int fd = 0; fd <= 2; ++fd) {
      if (!OpenAtStart(kept, fd) && !(fd == STDIN_FILENO && input >= 0)) close(fd);
    }
  }
  for (const int fd : strays) close(fd);
  for (int i = 0; i < restore.count; ++i) {
    struct sigaction action {};
    action.sa_handler = restore.ignore[i] ? SIG_IGN : SIG_DFL;
    sigaction(restore.signal[i], &action, nullptr);
  }
  sigprocmask(SIG_SETMASK, &kept.blocked, nullptr);
}

// The argument vector and the environment block as received, pointing into launch's strings
// (which outlive any exec): argv[0] the name as given, then the parameters.
struct ProgramVectors {
  std::vector<char*> argv;
  std::vector<char*> envp;
};

ProgramVectors VectorsOf(const ProcessLaunch& launch, HandOnArgv0 argv0) {
  ProgramVectors vectors;
  const ProcessStart& start = launch.start;
  if (launch.kept && launch.kept->argv_given) {
    vectors.argv.reserve(start.params.size() + 1);
    vectors.argv.push_back(const_cast<char*>(argv0 != nullptr ? argv0->c_str() : start.name_given.c_str()));
    for (size_t i = 1; i < start.params.size(); ++i) vectors.argv.push_back(const_cast<char*>(start.params[i].c_str()));
  }
  vectors.argv.push_back(nullptr);
  vectors.envp.reserve(start.environment.size() + 1);
  for (const std::string& entry : start.environment) vectors.envp.push_back(const_cast<char*>(entry.c_str()));
  vectors.envp.push_back(nullptr);
  return vectors;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Waits for the program to end, stopping with it on the way. Its end is looked at before it
// is reaped, so that signals stop going to its id while the id is still its own.
ProgramEnd WaitStoppingAlong(pid_t pid) {
  ProgramEnd end;
  for (;;) {
    siginfo_t info {};
    if (waitid(P_PID, pid, &info, WEXITED | WSTOPPED | WCONTINUED | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      SignalsGoTo(0);
      return end;
    }
    if (info.si_code != CLD_STOPPED && info.si_code != CLD_CONTINUED) break;
    // Taken off, so that the next wait sees what comes after.
    siginfo_t taken {};
    while (waitid(P_PID, pid, &taken, WSTOPPED | WCONTINUED | WNOHANG) != 0 && errno == EINTR) {
    }
    if (info.si_code == CLD_STOPPED) StopAsProgramStopped(pid, info.si_status);
  }
  SignalsGoTo(0);
  int status = 0;
  pid_t got;
  while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (got < 0) return end;
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  else if (WIFEXITED(status)) end.exit_code = WEXITSTATUS(status);
  return end;
}

// The program has ended: the signals are this process's own again, and where one asked this
// process to end (or the terminal's keys came while the input was still fed, which nothing
// else would end), it ends now as the program did.
void ProgramEnded(HandOnWatch& watch, const ProgramEnd& end) {
  const SignalsSeen seen = SignalsSeenWhileHeld();
  watch.signals.reset();
  if (seen.ending || (seen.keys && watch.feeding.load())) {
    RemoveNamedTemporaries();
    EndAsProgramEnded(end);
  }
}

void Watch(const std::shared_ptr<HandOnWatch>& watch, pid_t pid) {
  const ProgramEnd end = WaitStoppingAlong(pid);
  ProgramEnded(*watch, end);
  {
    std::lock_guard lock(watch->mutex);
    watch->end = end;
    watch->done = true;
  }
  watch->ended.notify_all();
}

}  // namespace

std::shared_ptr<const HandOnKept> KeepForHandOn(const StartSources& sources, bool argv_given) {
  auto kept = std::make_shared<HandOnKept>();
  kept->argv_given = argv_given;
  kept->blocked = sources.signals.blocked;
  sigemptyset(&kept->ignored);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sources.signals.masks.Ignores(sig)) sigaddset(&kept->ignored, sig);
  }
  kept->descriptors_known = sources.descriptors.listed;
  if (kept->descriptors_known) kept->descriptors = sources.descriptors.open;
  return kept;
}

std::string ProgramFileFolder(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return DirectoryOf(path);
  const std::string folder = DirectoryOf(real);
  std::free(real);
  return folder;
}

std::vector<std::string> LinksOf(const std::string& path) {
  std::vector<std::string> links;
  std::string at = path;
  for (int i = 0; i < 40; ++i) {
    char target[4096];
    const ssize_t n = readlink(at.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) break;
    std::string next(target, static_cast<size_t>(n));
    if (next.front() != '/') next = DirectoryOf(at) + next;
    links.push_back(next);
    at = std::move(next);
  }
  return links;
}

int CheckHandOnProgram(const ProcessLaunch& launch, const std::string& path) {
  const int error = CheckProgramFile(launch, path);
  if (error != 0) return error;
  return LaunchComesBack(launch, path) ? kHandOnComesBack : 0;
}

int CheckProgramFile(const ProcessLaunch& launch, const std::string& path) {
  struct stat program {};
  if (path.empty()) return ENOENT;
  if (stat(path.c_str(), &program) != 0) return errno;
  if (S_ISDIR(program.st_mode)) return EISDIR;
  if (!S_ISREG(program.st_mode)) return EACCES;
  if (access(path.c_str(), X_OK) != 0) return errno;
  struct stat self {};
  const std::string& own_path = launch.start.params.empty() ? std::string() : launch.start.params[0];
  if ((!own_path.empty() && stat(own_path.c_str(), &self) == 0 && SameFile(self, program)) ||
      (stat("/proc/self/exe", &self) == 0 && SameFile(self, program))) {
    return kHandOnIsSelf;
  }
  return FileCarriesProgramMark(path) ? kHandOnIsCopy : 0;
}

HandOnChild StartHandOn(const ProcessLaunch& launch, const std::string& path, HandOnArgv0 argv0, bool pipe_input) {
  HandOnChild child;
  if (!launch.kept) {
    child.error = ENOENT;
    return child;
  }
  const HandOnKept& kept = *launch.kept;
  OwnedFd read_end, write_end;
  if (pipe_input && launch.start.stdin_usable) {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) == 0) {
      read_end.Reset(ends[0]);
      write_end.Reset(ends[1]);
    }
  }
  // A launcher that ignored SIGCHLD would have the program reaped unseen: this process takes the
  // default back for itself (the program still gets it ignored).
  struct sigaction child_action {};
  if (sigaction(SIGCHLD, nullptr, &child_action) == 0 && child_action.sa_handler == SIG_IGN) {
    child_action.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &child_action, nullptr);
  }
  NoteHandOn(launch, path);
  // Held before the dispositions to give the program are taken: it gets them as received. The
  // handlers stay in the child until its exec sets them back to the default: one that runs
  // there meanwhile touches only what the signals' own code shares and kills nothing (no program
  // is named yet), and a Ctrl+Z then cannot stop the child before its exec, which would keep
  // this process waiting in vfork for good.
  std::shared_ptr<HandOnWatch> watch;
  try {
    watch = std::make_shared<HandOnWatch>();
  } catch (const std::bad_alloc&) {
  }
  if (watch) watch->signals = HoldSignalsForProgram();
  const std::vector<int> strays = Strays(kept);
  const SignalRestore restore = DispositionsToRestore(kept);
  const char* const file = path.c_str();
  ProgramVectors vectors = VectorsOf(launch, argv0);
  char** const argv = vectors.argv.data();
  char** const envp = vectors.envp.data();
  const int input = read_end.get();
  // No handler of this process may run in the child while it shares the memory.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  volatile int exec_error = 0;
  const pid_t pid = vfork();
  if (pid == 0) {
    PrepareForProgram(kept, strays, input, restore);
    execve(file, argv, envp);
    exec_error = errno;
    _exit(127);
  }
  const int fork_error = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  read_end.Reset();
  if (pid < 0) {
    child.error = fork_error;
    return child;
  }
  if (exec_error != 0) {
    watch.reset();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.error = exec_error;
    return child;
  }
  child.id = pid;
  child.input = std::move(write_end);
  if (watch) {
    SignalsGoTo(pid);
    try {
      std::thread([watch, pid] { Watch(watch, pid); }).detach();
      watch->watched = true;
    } catch (...) {
      // WaitForHandOn waits instead, stopping along; the program's stops go unseen until then.
    }
    child.watch = std::move(watch);
  }
  return child;
}

bool FeedStdInLines(const ProcessLaunch& launch, HandOnChild& child, const LineTextOut& out,
                    const LineTextOut& received) {
  OwnedFd input = std::move(child.input);
  if (child.watch) child.watch->feeding.store(true);
  const bool read = ReadStdInLinesFeeding(
      launch.start,
      [&input](std::string_view bytes) {
        if (input && WriteAll(input.get(), bytes)) return true;
        input.Reset();  // the program sees the end of its input
        return false;
      },
      out, received);
  if (child.watch) child.watch->feeding.store(false);
  return read;
}

ProgramEnd WaitForHandOn(const HandOnChild& child) {
  if (child.id <= 0) return ProgramEnd{};
  const pid_t pid = static_cast<pid_t>(child.id);
  if (!child.watch) return WaitStoppingAlong(pid);
  HandOnWatch& watch = *child.watch;
  if (!watch.watched) {
    const ProgramEnd end = WaitStoppingAlong(pid);
    ProgramEnded(watch, end);
    return end;
  }
  std::unique_lock lock(watch.mutex);
  watch.ended.wait(lock, [&watch] { return watch.done; });
  return watch.end;
}

int ReplaceWithHandOn(const ProcessLaunch& launch, const std::string& path, HandOnArgv0 argv0) {
  if (!launch.kept) return ENOENT;
  const HandOnKept& kept = *launch.kept;
  NoteHandOn(launch, path);
  ProgramVectors vectors = VectorsOf(launch, argv0);
  const std::vector<int> strays = Strays(kept);
  PrepareForProgram(kept, strays, -1, DispositionsToRestore(kept));
  execve(path.c_str(), vectors.argv.data(), vectors.envp.data());
  return errno;
}

void EndAsProgramEnded(const ProgramEnd& end) {
  if (end.signal != 0) {
    // Ended as the program was, but without a core of our own: the program's (written to the
    // same folder under the same name, as often) is the one its user wants.
    const rlimit no_core {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(end.signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, end.signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(end.signal);
    // A signal whose default is not to end the process: end as a shell would tell it.
    _exit(128 + end.signal);
  }
  _exit(end.exit_code);
}

void WriteStdErrLine(const ProcessLaunch& launch, const std::string& line) {
  if (launch.kept && launch.kept->descriptors_known && !OpenAtStart(*launch.kept, STDERR_FILENO)) return;
  WriteAll(STDERR_FILENO, line + "\n");
}

}  // namespace platform
