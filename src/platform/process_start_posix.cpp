#include "platform/process_start_system.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_io.h"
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

std::string ReadLink(const char* path) {
  // readlink gives no length up front: grow until the path fits.
  std::string target(256, '\0');
  for (;;) {
    ssize_t n = readlink(path, target.data(), target.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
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
  std::string path = ReadLink("/proc/self/exe");
  if (path.empty()) path = ExecutablePathFromArgv0(name_given, std::getenv("PATH"));
  std::string folder = DirectoryOf(path);
  return {std::move(path), std::move(folder)};
}

}  // namespace platform
