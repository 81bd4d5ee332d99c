#include "platform/process_start.h"

#include <windows.h>

#include "platform/command_line.h"
#include "platform/file_io.h"

namespace platform {
namespace {
ProcessStart g_start;
}  // namespace

std::string ReadExecutablePath() {
  // GetModuleFileNameA cuts the name silently at the buffer's end: grow until it fits.
  std::string path(MAX_PATH + 1, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= (size_t{1} << 20)) return {};
    path.resize(path.size() * 2);
  }
}

// Windows hands over one raw line; argv is the C run-time's own reading of it, with rules
// that are not ours, so it is not used.
void CaptureProcessStart(int, const char* const*) {
  // A failing drive or file must never bring up a system dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
  const char* line = GetCommandLineA();
  g_start.raw_command_line = line != nullptr ? line : "";
  g_start.args = SplitCommandLine(g_start.raw_command_line);
  g_start.executable_path = ReadExecutablePath();
}

const ProcessStart& CapturedStart() { return g_start; }

std::string ExecutableDirectory() { return DirectoryOf(g_start.executable_path); }

}  // namespace platform
