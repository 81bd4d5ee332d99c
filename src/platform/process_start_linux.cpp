#include "platform/process_start.h"
#include "platform/process_start_system.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <cstdint>
#include <cstdio>
#include <sys/resource.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <dirent.h>
#include <optional>

#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/fd_posix.h"
#include "platform/launch_capture_posix.h"
#include "platform/library_files.h"
#include "platform/named_temporaries.h"
#include "platform/owned_fd_posix.h"
#include "text/command_line.h"

namespace platform {
namespace {

bool DescriptorOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Holds a closed standard descriptor on the null device: whatever opens next (the display
// connection, a side file) must not become "standard output" by taking its number. The plug is
// open the other way round (input for writing, outputs for reading), so that it still refuses
// what the closed descriptor refused: nothing needs to remember that it was closed.
void PlugClosed(int fd) {
  OwnedFd null(open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC));
  if (!null) return;
  if (null.get() == fd) {
    null.Release();  // it took the closed number itself: that is the plug
    return;
  }
  dup2(null.get(), fd);
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Where /proc can't tell (not mounted, or a path longer than it gives): argv[0] made absolute
// against the working folder, or found in PATH the way the shell found it.
std::string ExecutablePathFromArgv0(const std::string& argv0, const char* path_variable, const StartFolder& working) {
  if (argv0.empty()) return {};
  if (argv0.find('/') == std::string::npos) {
    std::string search = path_variable != nullptr ? path_variable : "/usr/local/bin:/usr/bin:/bin";
    size_t begin = 0;
    for (;;) {
      size_t end = search.find(':', begin);
      std::string folder = search.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
      if (folder.empty()) folder = ".";
      std::string candidate = folder + "/" + argv0;
      if (IsExecutableFile(candidate)) {
        return candidate[0] == '/' ? candidate : ExecutablePathFromArgv0(candidate, nullptr, working);
      }
      if (end == std::string::npos) return {};
      begin = end + 1;
    }
  }
  if (argv0[0] == '/') return argv0;
  std::string relative = argv0;
  while (relative.starts_with("./")) relative.erase(0, 2);
  std::string folder = working.path;
  if (folder.empty()) return {};
  if (folder.back() != '/') folder += '/';
  return folder + relative;
}

// The file a mapping of this program's own code comes from, as /proc/self/maps tells it.
struct MappedFile {
  bool found = false;
  std::string path;
  unsigned long long device_major = 0;
  unsigned long long device_minor = 0;
  unsigned long long inode = 0;
  bool Is(const struct stat& info) const {
    return major(info.st_dev) == device_major && minor(info.st_dev) == device_minor && info.st_ino == inode;
  }
};

MappedFile FileOfOurCode() {
  MappedFile file;
  std::string maps;
  if (ReadWholeFile("/proc/self/maps", maps) != FileRead::kRead) return file;
  const auto here = reinterpret_cast<uintptr_t>(&FileOfOurCode);
  size_t begin = 0;
  while (begin < maps.size()) {
    size_t end = maps.find('\n', begin);
    if (end == std::string::npos) end = maps.size();
    const std::string line = maps.substr(begin, end - begin);
    begin = end + 1;
    unsigned long long low = 0, high = 0, offset = 0;
    int path_at = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx %*s %llx %llx:%llx %llu %n", &low, &high, &offset, &file.device_major,
                    &file.device_minor, &file.inode, &path_at) < 6 ||
        here < low || here >= high) {
      continue;
    }
    // The kernel writes a line break in a name as \012.
    std::string path = line.substr(static_cast<size_t>(path_at));
    for (size_t at = path.find("\\012"); at != std::string::npos; at = path.find("\\012", at + 1)) {
      path.replace(at, 4, "\n");
    }
    file.found = file.inode != 0 && !path.empty() && path[0] == '/';
    if (file.found) file.path = std::move(path);
    return file;
  }
  return file;
}

// How far descriptors are asked for one by one when /proc can't list them.
constexpr int kMaxProbedHandles = 1 << 20;

// Every descriptor open now. /proc lists them; without it, every number below the open-files
// limit is asked in turn (a descriptor at or above a limit lowered after it was opened can be
// open too, and none is asked beyond the probe's end).
StartDescriptors ReadDescriptors() {
  StartDescriptors descriptors;
  if (DIR* dir = opendir("/proc/self/fd")) {
    descriptors.listed = true;
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
      const int fd = std::atoi(entry->d_name);
      if (fd != own) descriptors.open.push_back(fd);
    }
    closedir(dir);
  } else {
    rlimit limit{};
    int top = kMaxProbedHandles;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < static_cast<rlim_t>(kMaxProbedHandles)) {
      top = static_cast<int>(limit.rlim_cur);
    }
    for (int fd = 0; fd < top; ++fd) {
      if (fcntl(fd, F_GETFD) != -1) descriptors.open.push_back(fd);
    }
    descriptors.asked_below = top;
  }
  std::sort(descriptors.open.begin(), descriptors.open.end());
  return descriptors;
}

// The kernel's own lists where /proc has them: the C library won't tell about signals 32 and
// 33, which it keeps for itself, though a launcher can ignore or block them.
StartSignals ReadSignals() {
  StartSignals signals;
  sigemptyset(&signals.blocked);
  const bool mask_read = sigprocmask(SIG_BLOCK, nullptr, &signals.blocked) == 0;
  if (const std::optional<SignalMasks> kernel = KernelSignalMasks()) {
    signals.masks = *kernel;
    return signals;
  }
  for (int sig = 1; sig < NSIG && sig <= 64; ++sig) {
    const uint64_t bit = uint64_t{1} << (sig - 1);
    struct sigaction action {};
    if (sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) signals.masks.ignored |= bit;
    if (mask_read && sigismember(&signals.blocked, sig) == 1) signals.masks.blocked |= bit;
  }
  return signals;
}

StartFolder ReadWorkingFolder() {
  StartFolder working;
  std::string folder(256, '\0');
  while (getcwd(folder.data(), folder.size()) == nullptr) {
    working.error = errno;
    if (errno != ERANGE) return working;
    working.error = 0;
    folder.resize(folder.size() * 2);
  }
  working.path = folder.substr(0, folder.find('\0'));
  return working;
}

// Notes which standard descriptors the launcher left usable, then makes the process safe for
// what follows: closed ones held on the null device, no signal for a broken pipe or a file
// grown past its limit.
void TakeStandardHandles(const StartDescriptors& descriptors, ProcessStart& start) {
  auto open_at_start = [&descriptors](int fd) { return descriptors.listed ? descriptors.Open(fd) : DescriptorOpen(fd); };
  const bool stdin_open = open_at_start(STDIN_FILENO);
  start.stdout_usable = open_at_start(STDOUT_FILENO);
  start.stdin_usable = stdin_open && isatty(STDIN_FILENO) == 0;
  for (int fd = 0; fd <= 2; ++fd) {
    if (!open_at_start(fd)) PlugClosed(fd);
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

CommandLine TakeCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) line.params.emplace_back(argv[i]);
  line.raw = text::BuildCommandLine(line.params);
  return line;
}

// Where the kernel loaded this program with its interpreter (a base is given then), /proc/self/exe
// is the file of its code; only a start through the dynamic loader run as a program (or a build
// without an interpreter) needs the maps read.
bool StartedByTheKernel() { return getauxval(AT_BASE) != 0; }

ExecutableFile FindExecutableFile(const std::string& name_given, const ProcessStart& start, const StartFolder& working) {
  const MappedFile code = StartedByTheKernel() ? MappedFile{} : FileOfOurCode();
  std::string path = ReadLink("/proc/self/exe");
  struct stat exe {};
  const bool exe_known = stat("/proc/self/exe", &exe) == 0;
  // Started through the dynamic loader (ld.so ./tarvel), /proc names the loader: the program is
  // the file its code was mapped from.
  if (code.found && !(exe_known && code.Is(exe))) path = code.path;
  if (path.empty()) {
    // Without /proc the kernel still tells the path it was asked to run (relative to the
    // working folder the start had); argv[0] is only what the launcher chose to say. Started
    // through the dynamic loader (no interpreter base then), that path is the loader's.
    const char* executed = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (executed != nullptr && executed[0] != '\0' && getauxval(AT_BASE) != 0) {
      const std::string given = executed;
      path = ExecutablePathFromArgv0(given.find('/') == std::string::npos ? "./" + given : given, nullptr, working);
    }
  }
  if (path.empty()) {
    const std::optional<std::string> search = EnvironmentValue(start.environment, "PATH");
    path = ExecutablePathFromArgv0(name_given, search ? search->c_str() : nullptr, working);
    return {path, DirectoryOf(path)};
  }
  if (!exe_known && !code.found) return {path, DirectoryOf(path)};
  // The folder counts only while the path still leads to the running file: a program started
  // from memory (/memfd:... (deleted)) or whose file was removed or replaced has none.
  struct stat named {};
  const bool own = stat(path.c_str(), &named) == 0 &&
                   (code.found ? code.Is(named) : exe_known && exe.st_dev == named.st_dev && exe.st_ino == named.st_ino);
  return {path, own ? DirectoryOf(path) : std::string()};
}

}  // namespace

bool StartDescriptors::Open(int fd) const { return std::binary_search(open.begin(), open.end(), fd); }

StartSources ReadStartSources() {
  StartSources sources;
  // Descriptors first: anything read after this opens descriptors of its own.
  sources.descriptors = ReadDescriptors();
  sources.signals = ReadSignals();
  sources.folder = ReadWorkingFolder();
  return sources;
}

ProcessLaunch CaptureLaunch(int argc, const char* const* argv) {
  ProcessLaunch launch;
  ProcessStart& start = launch.start;
  // What the launcher left, before this process opens a descriptor or changes a signal.
  const StartSources sources = ReadStartSources();
  start.environment = ReadEnvironment();
  launch.context = CaptureLaunchContext(sources);
  launch.kept = KeepForHandOn(sources, argc > 0 && argv != nullptr && argv[0] != nullptr);
  // Then the process made safe for everything after.
  TakeStandardHandles(sources.descriptors, start);
  CommandLine line = TakeCommandLine(argc, argv);
  const std::string name_given = line.params.empty() ? std::string() : line.params[0];
  CompleteStart(start, std::move(line), FindExecutableFile(name_given, start, sources.folder));
  // After the signals were captured as the launcher left them.
  RemoveNamedTemporariesOnSignals();
  // After the environment was captured, before any library reads it.
  DropVariablesNamingOddFiles();
  return launch;
}

}  // namespace platform
