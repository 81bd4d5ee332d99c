#include "platform/process_start.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/launch_context.h"
#include "text/command_line.h"

namespace platform {
namespace {

ProcessStart g_start;

bool DescriptorOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Holds a closed standard descriptor on the null device: whatever opens next (the display
// connection, a side file) must not become "standard output" by taking its number.
void PlugClosed(int fd) {
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0 || null == fd) return;
  dup2(null, fd);
  close(null);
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

void CaptureProcessStart(int argc, const char* const* argv) {
  CaptureLaunchContext();
  // Before anything can open a descriptor.
  const bool stdin_open = DescriptorOpen(STDIN_FILENO);
  const bool stdout_open = DescriptorOpen(STDOUT_FILENO);
  for (int fd = 0; fd <= 2; ++fd) {
    if (!DescriptorOpen(fd)) PlugClosed(fd);
  }
  g_start.stdin_usable = stdin_open && isatty(STDIN_FILENO) == 0;
  g_start.stdout_usable = stdout_open;
  g_start.environment_text = EnvironmentText();

  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  std::vector<std::string> args;
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) args.emplace_back(argv[i]);
  g_start.raw_command_line = text::BuildCommandLine(args);
  std::string executable = ReadLink("/proc/self/exe");
  if (executable.empty() && !args.empty()) executable = ExecutablePathFromArgv0(args[0], std::getenv("PATH"));
  g_start.params = std::move(args);
  if (g_start.params.empty()) g_start.params.emplace_back();
  g_start.params[0] = std::move(executable);
}

const ProcessStart& CapturedStart() { return g_start; }

std::string ExecutableDirectory() { return g_start.params.empty() ? std::string() : DirectoryOf(g_start.params[0]); }

}  // namespace platform
