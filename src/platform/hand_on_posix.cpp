#include "platform/hand_on.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <optional>
#include <vector>

#include "platform/fd_posix.h"
#include "platform/file_io.h"
#include "platform/hand_on_system.h"
#include "platform/launch_capture_posix.h"
#include "platform/owned_fd_posix.h"
#include "platform/process_start.h"
#include "platform/signal_masks_posix.h"

namespace platform {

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
std::vector<int> Strays(const HandOnKept& kept) {
  std::vector<int> strays;
  if (!kept.descriptors_known) return strays;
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

bool ReadAt(int fd, void* into, size_t n, uint64_t offset) {
  return n == 0 || (offset < (uint64_t{1} << 62) && pread(fd, into, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n));
}

// The file is an ELF image with a ".tarvel" section that holds kProgramMark: a few small reads
// of its headers, whatever its size.
template <typename Ehdr, typename Shdr>
bool CarriesMark(int fd) {
  Ehdr header{};
  if (!ReadAt(fd, &header, sizeof header, 0) || header.e_shentsize != sizeof(Shdr) || header.e_shnum == 0 ||
      header.e_shnum > 4096 || header.e_shstrndx >= header.e_shnum) {
    return false;
  }
  std::vector<Shdr> sections(header.e_shnum);
  if (!ReadAt(fd, sections.data(), sections.size() * sizeof(Shdr), header.e_shoff)) return false;
  const Shdr& names_section = sections[header.e_shstrndx];
  if (names_section.sh_size > (1u << 20)) return false;
  std::string names(names_section.sh_size, '\0');
  if (!ReadAt(fd, names.data(), names.size(), names_section.sh_offset)) return false;
  constexpr std::string_view kName = ".tarvel";
  constexpr std::string_view kMark(kProgramMark, sizeof kProgramMark);
  for (const Shdr& section : sections) {
    if (section.sh_name >= names.size() || section.sh_size < kMark.size() || section.sh_type == SHT_NOBITS) continue;
    if (std::string_view(names.c_str() + section.sh_name) != kName) continue;
    std::string content(kMark.size(), '\0');
    return ReadAt(fd, content.data(), content.size(), section.sh_offset) && content == kMark;
  }
  return false;
}

bool FileCarriesMark(const std::string& path) {
  const OwnedFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return false;
  unsigned char ident[EI_NIDENT] = {};
  if (!ReadAt(fd.get(), ident, sizeof ident, 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return false;
  if (ident[EI_CLASS] == ELFCLASS64) return CarriesMark<Elf64_Ehdr, Elf64_Shdr>(fd.get());
  if (ident[EI_CLASS] == ELFCLASS32) return CarriesMark<Elf32_Ehdr, Elf32_Shdr>(fd.get());
  return false;
}

// A launch handed on and coming back: each process that hands on notes, in a file named by its
// process id in a folder of the user's own, what it handed on (its start time, so that a
// reused id is told apart, and a digest of this program's file, the name it was called by, the
// arguments, the working directory and the program). A launch that finds the same note for
// itself or any process above it is the same launch again. Nothing of it is in what the
// program receives.
struct ProcessStat {
  long long parent = 0;
  unsigned long long started = 0;
};

std::optional<ProcessStat> StatOf(long long pid) {
  std::string text;
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const OwnedFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  char buffer[1024];
  const ssize_t got = read(fd.get(), buffer, sizeof buffer - 1);
  if (got <= 0) return std::nullopt;
  buffer[got] = '\0';
  // The name in parentheses may hold anything; the fields follow its last ')'.
  const char* close = std::strrchr(buffer, ')');
  if (close == nullptr) return std::nullopt;
  ProcessStat stat;
  int field = 2;
  for (const char* p = close + 1; *p != '\0' && field < 22;) {
    while (*p == ' ') ++p;
    ++field;
    if (field == 4) stat.parent = std::strtoll(p, nullptr, 10);
    if (field == 22) stat.started = std::strtoull(p, nullptr, 10);
    while (*p != ' ' && *p != '\0') ++p;
  }
  if (field < 22) return std::nullopt;
  return stat;
}

// The folder for the notes: $XDG_RUNTIME_DIR/tarvel-hand-on/ (as the launch received it), else
// /tmp/tarvel-hand-on-<uid>/; made when missing, used only when it is a folder of the user's
// alone. Empty: no notes.
std::string NotesFolder(const ProcessLaunch& launch, bool make) {
  const std::optional<std::string> runtime = StartEnvironmentValue(launch.start, "XDG_RUNTIME_DIR");
  const std::string folder = runtime && !runtime->empty() && runtime->front() == '/'
                                 ? *runtime + "/tarvel-hand-on"
                                 : "/tmp/tarvel-hand-on-" + std::to_string(getuid());
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) {
    if (!make || mkdir(folder.c_str(), 0700) != 0 || lstat(folder.c_str(), &info) != 0) return {};
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) return {};
  return folder + "/";
}

std::string NoteOf(const ProcessLaunch& launch, const std::string& path) {
  uint64_t hash = 1469598103934665603ull;
  auto add = [&hash](std::string_view bytes) {
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    hash = (hash ^ 0xFFu) * 1099511628211ull;
  };
  struct stat self {};
  if (stat("/proc/self/exe", &self) == 0) {
    add(std::to_string(self.st_dev));
    add(std::to_string(self.st_ino));
  }
  add(launch.start.name_given);
  for (size_t i = 1; i < launch.start.params.size(); ++i) add(launch.start.params[i]);
  char folder[4096];
  add(getcwd(folder, sizeof folder) != nullptr ? folder : "");
  add(path);
  char digits[17];
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) digits[i] = kHex[(hash >> (60 - 4 * i)) & 0xF];
  digits[16] = '\0';
  return digits;
}

bool ComesBack(const ProcessLaunch& launch, const std::string& path) {
  const std::string folder = NotesFolder(launch, false);
  if (folder.empty()) return false;
  const std::string note = NoteOf(launch, path);
  long long pid = getpid();
  for (int depth = 0; depth < 64 && pid > 1; ++depth) {
    const std::optional<ProcessStat> process = StatOf(pid);
    if (!process) break;
    std::string notes;
    if (ReadWholeFile(folder + std::to_string(pid), notes, 1 << 20) == FileRead::kRead &&
        notes.find(std::to_string(process->started) + " " + note + "\n") != std::string::npos) {
      return true;
    }
    pid = process->parent;
  }
  return false;
}

// Notes that this process hands on to path; one line per pass of a launch that replaces itself.
void NoteHandOn(const ProcessLaunch& launch, const std::string& path) {
  const std::string folder = NotesFolder(launch, true);
  const std::optional<ProcessStat> process = StatOf(getpid());
  if (folder.empty() || !process) return;
  const std::string file = folder + std::to_string(getpid());
  const std::string started = std::to_string(process->started) + " ";
  const std::string line = started + NoteOf(launch, path) + "\n";
  std::string notes;
  // Notes of an earlier process of the same id are dropped.
  const bool same_process = ReadWholeFile(file, notes, 1 << 20) == FileRead::kRead && notes.starts_with(started);
  const OwnedFd fd(open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (same_process ? O_APPEND : O_TRUNC), 0600));
  if (fd) WriteAll(fd.get(), line);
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

bool IsThisProgramOrACopy(const ProcessLaunch& launch, const std::string& path) {
  const int error = CheckProgramFile(launch, path);
  return error == kHandOnIsSelf || error == kHandOnIsCopy;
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
  return ComesBack(launch, path) ? kHandOnComesBack : 0;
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
  return FileCarriesMark(path) ? kHandOnIsCopy : 0;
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
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.error = exec_error;
    return child;
  }
  child.id = pid;
  child.input = std::move(write_end);
  return child;
}

bool FeedStdInLines(const ProcessLaunch& launch, HandOnChild& child, const LineTextOut& out) {
  OwnedFd input = std::move(child.input);
  return ReadStdInLinesFeeding(
      launch.start,
      [&input](std::string_view bytes) {
        if (input && WriteAll(input.get(), bytes)) return true;
        input.Reset();  // the program sees the end of its input
        return false;
      },
      out);
}

ProgramEnd WaitForHandOn(const HandOnChild& child) {
  ProgramEnd end;
  if (child.id <= 0) return end;
  int status = 0;
  pid_t got;
  while ((got = waitpid(static_cast<pid_t>(child.id), &status, 0)) < 0 && errno == EINTR) {
  }
  if (got < 0) return end;
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  else if (WIFEXITED(status)) end.exit_code = WEXITSTATUS(status);
  return end;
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
