#include "platform/process_start.h"

#include <csignal>
#include <unistd.h>

#include "platform/command_line.h"
#include "platform/file_io.h"

namespace platform {
namespace {
ProcessStart g_start;
}  // namespace

std::string ReadExecutablePath() {
  // readlink gives no length up front: grow until the path fits.
  std::string path(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

void CaptureProcessStart(int argc, const char* const* argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  g_start.args.clear();
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) g_start.args.emplace_back(argv[i]);
  g_start.raw_command_line = BuildCommandLine(g_start.args);
  g_start.executable_path = ReadExecutablePath();
}

const ProcessStart& CapturedStart() { return g_start; }

std::string ExecutableDirectory() { return DirectoryOf(g_start.executable_path); }

}  // namespace platform
