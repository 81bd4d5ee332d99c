#include "platform/process_start.h"
#include "platform/process_start_system.h"

#include <string>
#include <windows.h>

#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/launch_capture_win32.h"
#include "platform/win32_handles.h"
#include "text/command_line.h"

namespace platform {
namespace {

// GetModuleFileName cuts the name silently at the buffer's end: grow until it fits, up to limit.
template <typename Char, typename Get>
std::basic_string<Char> ModulePath(Get get, size_t limit) {
  std::basic_string<Char> path(MAX_PATH + 1, Char{});
  for (;;) {
    const DWORD n = get(path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= limit) return {};
    path.resize(path.size() * 2);
  }
}

std::string ExecutablePath() {
  return ModulePath<char>([](char* into, DWORD size) { return GetModuleFileNameA(nullptr, into, size); },
                          size_t{1} << 20);
}

// The same file by its UTF-16 name, which names it in any script and at any length (the
// ANSI one has ? for every character outside the code page).
std::wstring WideExecutablePath() {
  return ModulePath<wchar_t>([](wchar_t* into, DWORD size) { return GetModuleFileNameW(nullptr, into, size); },
                             size_t{1} << 16);
}

bool HandlePresent(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }


// Notes which standard handles the launcher left usable, then makes sure a failing drive or
// file never brings up a dialog of the system's.
void TakeStandardHandles(const StartSources& sources, ProcessStart& start) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
  HANDLE in = sources.standard[0];
  DWORD console_mode = 0;
  // A console is a person at a keyboard, not input handed over: it counts as none.
  start.stdin_usable = HandlePresent(in) && !GetConsoleMode(in, &console_mode);
  start.stdout_usable = HandlePresent(sources.standard[1]);
}

// Windows hands over one raw line; argv is the C run-time's own reading of it, by rules that
// are not ours, so it is not used.
CommandLine TakeCommandLine() {
  CommandLine line;
  const char* raw = GetCommandLineA();
  line.raw = raw != nullptr ? raw : "";
  line.params = text::SplitCommandLine(line.raw);
  return line;
}

// Parameter 0 as typed is not used: the module's own path is exact. It is reported in the
// ANSI code page as everything else; the folder is found through the wide name, in the UTF-8
// the layer's file functions take.
ExecutableFile FindExecutableFile(const StartSources& sources) {
  std::string path = ExecutablePath();
  std::string folder = DirectoryOf(Utf8FromWide(sources.module_path));
  return {std::move(path), std::move(folder)};
}

// The variables naming the user's folders name files, which every name here is as UTF-8: read
// wide, so a folder outside the ANSI code page (C:\Users\Иван under 1252) is not "????". The
// environment is still as received: nothing has set a variable yet.
void ReadFolderVariablesWide(ProcessStart& start) {
  for (auto& [name, value] : start.folder_variables) {
    const std::wstring wide_name(name.begin(), name.end());
    DWORD n = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (n == 0) continue;
    std::wstring wide(n, L'\0');
    n = GetEnvironmentVariableW(wide_name.c_str(), wide.data(), n);
    if (n == 0 || n >= wide.size()) continue;
    wide.resize(n);
    if (std::string utf8 = Utf8FromWide(wide); !utf8.empty()) value = std::move(utf8);
  }
}

}  // namespace

StartSources ReadStartSources() {
  StartSources sources;
  if (const wchar_t* line = GetCommandLineW()) sources.command_line = line;
  sources.module_path = WideExecutablePath();
  GetStartupInfoW(&sources.startup);
  sources.standard[0] = GetStdHandle(STD_INPUT_HANDLE);
  sources.standard[1] = GetStdHandle(STD_OUTPUT_HANDLE);
  sources.standard[2] = GetStdHandle(STD_ERROR_HANDLE);
  sources.error_mode = GetErrorMode();
  return sources;
}

ProcessLaunch CaptureLaunch(int, const char* const*) {
  ProcessLaunch launch;
  ProcessStart& start = launch.start;
  // What the launcher left, before this process sets an error mode of its own.
  const StartSources sources = ReadStartSources();
  start.environment = ReadEnvironment();
  launch.kept = KeepForHandOn(sources);
  launch.context = CaptureLaunchContext(sources);
  // Then the process made safe for everything after.
  TakeStandardHandles(sources, start);
  CompleteStart(start, TakeCommandLine(), FindExecutableFile(sources));
  ReadFolderVariablesWide(start);
  return launch;
}

}  // namespace platform
