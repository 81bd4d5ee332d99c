#include "platform/process_start_system.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/file_io.h"
#include "platform/fd_posix.h"
#include "platform/owned_fd_posix.h"
#include "text/command_line.h"

namespace platform {
namespace {

bool DescriptorOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Holds a closed standard descriptor on the null device: whatever opens next (the display
// connection, a side file) must not become "standard output" by taking its number.
void PlugClosed(int fd) {
  OwnedFd null(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!null) return;
  if (null.get() == fd) {
    null.Release();  // it took the closed number itself: that is the plug
    return;
  }
  dup2(null.get(), fd);
}

std::string WorkingFolder() {
  std::string folder(256, '\0');
  while (getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return {};
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  return folder;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Where /proc can't tell (not mounted, or a path longer than it gives): argv[0] made absolute
// against the working folder, or found in PATH the way the shell found it.
std::string ExecutablePathFromArgv0(const std::string& argv0, const char* path_variable) {
  if (argv0.empty()) return {};
  if (argv0.find('/') == std::string::npos) {
    std::string search = path_variable != nullptr ? path_variable : "/usr/local/bin:/usr/bin:/bin";
    size_t begin = 0;
    for (;;) {
      size_t end = search.find(':', begin);
      std::string folder = search.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
      if (folder.empty()) folder = ".";
      std::string candidate = folder + "/" + argv0;
      if (IsExecutableFile(candidate)) return candidate[0] == '/' ? candidate : ExecutablePathFromArgv0(candidate, nullptr);
      if (end == std::string::npos) return {};
      begin = end + 1;
    }
  }
  if (argv0[0] == '/') return argv0;
  std::string relative = argv0;
  while (relative.starts_with("./")) relative.erase(0, 2);
  std::string folder = WorkingFolder();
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

}  // namespace

StandardHandles TakeStandardHandles() {
  // Before anything can open a descriptor.
  const bool stdin_open = DescriptorOpen(STDIN_FILENO);
  const bool stdout_open = DescriptorOpen(STDOUT_FILENO);
  for (int fd = 0; fd <= 2; ++fd) {
    if (!DescriptorOpen(fd)) PlugClosed(fd);
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return {stdin_open && isatty(STDIN_FILENO) == 0, stdout_open};
}

CommandLine TakeCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) line.params.emplace_back(argv[i]);
  line.raw = text::BuildCommandLine(line.params);
  return line;
}

ExecutableFile FindExecutableFile(const std::string& name_given) {
  const MappedFile code = FileOfOurCode();
  std::string path = ReadLink("/proc/self/exe");
  struct stat exe {};
  const bool exe_known = stat("/proc/self/exe", &exe) == 0;
  // Started through the dynamic loader (ld.so ./tarvel), /proc names the loader: the program is
  // the file its code was mapped from.
  if (code.found && !(exe_known && code.Is(exe))) path = code.path;
  if (path.empty()) {
    path = ExecutablePathFromArgv0(name_given, std::getenv("PATH"));
    return {path, DirectoryOf(path)};
  }
  // The folder counts only while the path still leads to the running file: a program started
  // from memory (/memfd:... (deleted)) or whose file was removed or replaced has none.
  struct stat named {};
  const bool own = stat(path.c_str(), &named) == 0 &&
                   (code.found ? code.Is(named) : exe_known && exe.st_dev == named.st_dev && exe.st_ino == named.st_ino);
  return {path, own ? DirectoryOf(path) : std::string()};
}

}  // namespace platform
