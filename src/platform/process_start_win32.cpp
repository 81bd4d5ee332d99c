#include "platform/process_start.h"

#include <windows.h>

#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/launch_context.h"
#include "text/command_line.h"

namespace platform {
namespace {

ProcessStart g_start;

std::string ExecutablePath() {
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

bool HandlePresent(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

}  // namespace

// Windows hands over one raw line; argv is the C run-time's own reading of it, by rules that
// are not ours, so it is not used.
void CaptureProcessStart(int, const char* const*) {
  CaptureLaunchContext();
  // A failing drive or file must never bring up a dialog of the system's.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD console_mode = 0;
  // A console is a person at a keyboard, not input handed over: it counts as none.
  g_start.stdin_usable = HandlePresent(in) && !GetConsoleMode(in, &console_mode);
  g_start.stdout_usable = HandlePresent(GetStdHandle(STD_OUTPUT_HANDLE));
  g_start.environment_text = EnvironmentText();

  const char* line = GetCommandLineA();
  g_start.raw_command_line = line != nullptr ? line : "";
  g_start.params = text::SplitCommandLine(g_start.raw_command_line);
  if (g_start.params.empty()) g_start.params.emplace_back();
  g_start.params[0] = ExecutablePath();
}

const ProcessStart& CapturedStart() { return g_start; }

std::string ExecutableDirectory() { return g_start.params.empty() ? std::string() : DirectoryOf(g_start.params[0]); }

}  // namespace platform
