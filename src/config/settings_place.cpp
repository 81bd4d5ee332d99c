#include "config/settings_place.h"

#include "config/config.h"
#include "platform/name_claim.h"
#include "platform/process_start.h"

namespace {

bool PosixAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// A drive's root ("C:\") or a share ("\\server\"): a relative or drive-relative value
// ("C:x") would depend on the current directory.
bool WindowsAbsolute(std::string_view path) {
  // "C:\" and "C:/data" pass; "C:" is too short and "C:x" has no separator third.
  if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return true;
  return path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
}

// folder must not be empty, since back() needs a character; callers pass only values that were
// found absolute.
std::string WithSeparator(std::string folder, char separator) {
  if (folder.back() != '/' && folder.back() != separator) folder += separator;
  return folder;
}

// The folder a variable names, or fallback under home when it is unset or not absolute.
std::string BaseFolder(const StartVariable& variable, std::string_view name, const std::string& home,
                       std::string_view under_home) {
  const std::optional<std::string> value = variable(name);
  // A relative value is treated like an unset one and falls through to home.
  if (value && PosixAbsolute(*value)) return WithSeparator(*value, '/');
  // Without this, an empty home would yield the relative path ".config/".
  if (home.empty()) return {};
  return home + std::string(under_home);
}

}  // namespace

SettingsPlace PosixUserPlace(const StartVariable& variable) {
  std::string home;
  if (const std::optional<std::string> value = variable("HOME"); value && PosixAbsolute(*value)) {
    home = WithSeparator(*value, '/');
  }
  const std::string config = BaseFolder(variable, "XDG_CONFIG_HOME", home, ".config/");
  const std::string state = BaseFolder(variable, "XDG_STATE_HOME", home, ".local/state/");
  // Both folders or neither: with HOME unset and only XDG_CONFIG_HOME given, state is empty and
  // the whole place is dropped.
  if (config.empty() || state.empty()) return {};
  return {.settings_file = config + "tarvel/Tarvel.ini", .output_folder = state + "tarvel/", .per_user = true};
}

SettingsPlace WindowsUserPlace(const StartVariable& variable) {
  const std::optional<std::string> roaming = variable("APPDATA");
  const std::optional<std::string> local = variable("LOCALAPPDATA");
  if (!roaming || !local || !WindowsAbsolute(*roaming) || !WindowsAbsolute(*local)) return {};
  return {.settings_file = WithSeparator(*roaming, '\\') + "Tarvel\\Tarvel.ini",
          .output_folder = WithSeparator(*local, '\\') + "Tarvel\\",
          .per_user = true};
}

SettingsPlace PlaceBeside(const std::string& folder) {
  // per_user stays false; an empty folder leaves both paths empty.
  return {.settings_file = ConfigFileIn(folder), .output_folder = folder};
}

SettingsPlace ChooseSettingsPlace(const std::string& executable_folder, bool settings_beside,
                                  const SettingsPlace& user) {
  if (executable_folder.empty() || settings_beside || !user.per_user) return PlaceBeside(executable_folder);
  return user;
}

SettingsPlace FindSettingsPlace(const platform::ProcessStart& start) {
  const std::string& folder = start.executable_folder;
  const StartVariable variable = [&start](std::string_view name) { return platform::StartVariableValue(start, name); };
#ifdef _WIN32
  const SettingsPlace user = WindowsUserPlace(variable);
#else
  const SettingsPlace user = PosixUserPlace(variable);
#endif
  return ChooseSettingsPlace(folder, !folder.empty() && platform::NameTaken(ConfigFileIn(folder)), user);
}
