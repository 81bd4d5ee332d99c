#include "platform/process_start.h"

#include "platform/environment.h"
#include "platform/process_start_system.h"
#include "text/line_end.h"

namespace platform {
namespace {

// Read by the per-user settings rule.
constexpr const char* kFolderVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "APPDATA", "LOCALAPPDATA"};

}  // namespace

void CompleteStart(ProcessStart& start, CommandLine line, ExecutableFile executable) {
  for (const char* name : kFolderVariables) {
    if (std::optional<std::string> value = EnvironmentValue(start.environment, name)) {
      start.folder_variables.emplace_back(name, std::move(*value));
    }
  }
  start.raw_command_line = std::move(line.raw);
  start.params = std::move(line.params);
  if (start.params.empty()) start.params.emplace_back();
  start.name_given = start.params[0];
  start.params[0] = std::move(executable.path);
  start.executable_folder = std::move(executable.folder);
}

std::optional<std::string> StartVariableValue(const ProcessStart& start, std::string_view name) {
  for (const auto& [known, value] : start.folder_variables) {
    if (known == name) return value;
  }
  return std::nullopt;
}

std::string EnvironmentText(const std::vector<std::string>& entries, std::vector<size_t>& value_breaks) {
  std::string text;
  size_t size = 0;
  for (const std::string& entry : entries) size += entry.size() + 2;
  text.reserve(size);
  for (const std::string& entry : entries) {
    text::NoteValueBreaks(entry, text.size(), value_breaks);
    text += entry;
    text += text::kCrLf;
  }
  return text;
}

}  // namespace platform
