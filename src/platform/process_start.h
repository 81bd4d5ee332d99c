// What the process was started with, captured once before anything else runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct ProcessStart {
  std::string raw_command_line;     // the system's command line, or one built from argv
  std::vector<std::string> params;  // [0] the executable's full path, then the parameters
  std::string name_given;           // the program's name as the launcher gave it (argv[0])
  std::string environment_text;     // every entry as received, each followed by CR LF
  std::vector<size_t> environment_value_breaks;  // offsets of the LFs inside entries
  bool stdin_usable = false;        // open at start, and not a terminal
  bool stdout_usable = false;       // open at start
  std::string executable_folder;    // where the program's own files live; empty: nowhere
  // The variables naming the user's own folders, as received (set ones only).
  std::vector<std::pair<std::string, std::string>> folder_variables;
};

/// Records what the launcher handed over: arguments, executable path, environment and the
/// state of the standard handles. Closed standard descriptors are noted and then held open on
/// the null device, so nothing opened later takes their numbers. Call once, first of all.
void CaptureProcessStart(int argc, const char* const* argv);

/// The values recorded by CaptureProcessStart (empty before it).
const ProcessStart& CapturedStart();

/// Where settings and output files live: the folder of the executable file, with its last
/// separator (on Windows in UTF-8, as the file functions there take names). Empty when the program has no folder of its own (started from memory, or its
/// file removed or replaced): it then has no settings file and writes no side files.
std::string ExecutableDirectory();

/// The value that a variable naming the user's folders (HOME, XDG_CONFIG_HOME,
/// XDG_STATE_HOME, APPDATA, LOCALAPPDATA) had at start; nullopt when it was not set.
std::optional<std::string> StartVariableValue(std::string_view name);

}  // namespace platform
