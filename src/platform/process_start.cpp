#include "platform/process_start.h"

#include <utility>

#include "platform/environment.h"
#include "platform/launch_context.h"
#include "platform/process_start_system.h"

namespace platform {
namespace {

ProcessStart g_start;

}  // namespace

void CaptureProcessStart(int argc, const char* const* argv) {
  CaptureLaunchContext();
  ProcessStart start;
  const StandardHandles handles = TakeStandardHandles();
  start.stdin_usable = handles.stdin_usable;
  start.stdout_usable = handles.stdout_usable;
  start.environment_text = EnvironmentText();

  CommandLine line = TakeCommandLine(argc, argv);
  start.raw_command_line = std::move(line.raw);
  start.params = std::move(line.params);
  if (start.params.empty()) start.params.emplace_back();
  start.name_given = start.params[0];
  ExecutableFile executable = FindExecutableFile(start.params[0]);
  start.params[0] = std::move(executable.path);
  start.executable_folder = std::move(executable.folder);
  g_start = std::move(start);
}

const ProcessStart& CapturedStart() { return g_start; }

std::string ExecutableDirectory() { return g_start.executable_folder; }

}  // namespace platform
