// What the process was started with, captured once before anything else runs, and handed down
// from main as one value.
#pragma once

#include <memory>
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
  std::vector<std::string> environment;  // every entry as received, in order
  bool stdin_usable = false;        // open at start, and not a terminal
  bool stdout_usable = false;       // open at start
  std::string executable_folder;    // where the program's own files live; empty: nowhere
  // The variables naming the user's own folders, as received (set ones only).
  std::vector<std::pair<std::string, std::string>> folder_variables;
};

// Each system's own parts of the capture (launch_context_*.cpp, hand_on_*.cpp).
struct LaunchContext;
struct HandOnKept;

/// The launch as the launcher handed it over: what the report shows, what the context lines,
/// the record and Copy as command tell, and what a program handed on must be given back.
/// Never changed after the capture; copies share the system's parts.
struct ProcessLaunch {
  ProcessStart start;
  std::shared_ptr<const LaunchContext> context;  // null: nothing to tell
  std::shared_ptr<const HandOnKept> kept;        // null: nothing kept to hand on
};

/// Captures the launch, first of all in main: every source read once, in the one order that
/// sees everything as the launcher left it, and then the process made safe for what follows
/// (closed standard descriptors held on the null device, no signal or error box for a broken
/// pipe or a failing drive, the named temporaries removed on the ending signals).
ProcessLaunch CaptureLaunch(int argc, const char* const* argv);

/// The value that a variable naming the user's folders (HOME, XDG_CONFIG_HOME,
/// XDG_STATE_HOME, APPDATA, LOCALAPPDATA) had at start; nullopt when it was not set.
std::optional<std::string> StartVariableValue(const ProcessStart& start, std::string_view name);

/// The environment as the report shows it: every entry followed by CR LF; the offsets of LFs
/// inside entries go to value_breaks.
std::string EnvironmentText(const std::vector<std::string>& entries, std::vector<size_t>& value_breaks);

}  // namespace platform
