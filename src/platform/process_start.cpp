/*
 * Gathers the launch state step by step into a local record, then moves it whole into one global.
 * The accessors read that global and never ask the system again. Nothing locks it, so the capture
 * must finish before another thread reads.
 */
#include "platform/process_start.h"

#include <utility>

#include "platform/environment.h"
#include "platform/launch_context.h"
#include "platform/process_start_system.h"

namespace platform {
namespace {

ProcessStart g_start;

// Read by the per-user settings rule; taken at start, before anything edits the environment.
constexpr const char* kFolderVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "APPDATA", "LOCALAPPDATA"};

}  // namespace

void CaptureProcessStart(int argc, const char* const* argv) {
  CaptureLaunchContext();
  ProcessStart start;
  // Precedes FindExecutableFile, which may open files: with descriptor 0 closed, one would take
  // that number.
  const StandardHandles handles = TakeStandardHandles();
  start.stdin_usable = handles.stdin_usable;
  start.stdout_usable = handles.stdout_usable;
  start.environment_text = EnvironmentText(start.environment_value_breaks);
  for (const char* name : kFolderVariables) {
    if (std::optional<std::string> value = EnvironmentValue(name)) start.folder_variables.emplace_back(name, std::move(*value));
  }

  CommandLine line = TakeCommandLine(argc, argv);
  start.raw_command_line = std::move(line.raw);
  start.params = std::move(line.params);
  // An empty argv leaves no params, yet params[0] is read below.
  if (start.params.empty()) start.params.emplace_back();
  // Copied before the full path overwrites params[0].
  start.name_given = start.params[0];
  ExecutableFile executable = FindExecutableFile(start.params[0]);
  start.params[0] = std::move(executable.path);
  start.executable_folder = std::move(executable.folder);
  g_start = std::move(start);
}

const ProcessStart& CapturedStart() { return g_start; }

std::string ExecutableDirectory() { return g_start.executable_folder; }

// A name outside kFolderVariables gives nullopt even when the environment had it.
std::optional<std::string> StartVariableValue(std::string_view name) {
  for (const auto& [known, value] : g_start.folder_variables) {
    if (known == name) return value;
  }
  return std::nullopt;
}

}  // namespace platform
