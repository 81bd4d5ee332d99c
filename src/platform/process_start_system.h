// The per-system steps of CaptureProcessStart (process_start_posix.cpp, _win32.cpp), in the
// order it takes them; the rest of the capture is the same everywhere (process_start.cpp).
#pragma once

#include <string>
#include <vector>

namespace platform {

struct StandardHandles {
  bool stdin_usable = false;   // open at start, and not a terminal or console
  bool stdout_usable = false;  // open at start
};

/// Notes which standard handles the launcher left usable, then makes the process safe for
/// what follows (closed descriptors held on the null device, no signal or error box for a
/// broken pipe or a failing drive). First of all, before anything opens a file.
StandardHandles TakeStandardHandles();

struct CommandLine {
  std::string raw;                  // the system's command line, or one built from argv
  std::vector<std::string> params;  // [0] the program name as given, then the parameters
};

/// The command line and its parameters, as the system hands them over.
CommandLine TakeCommandLine(int argc, const char* const* argv);

struct ExecutableFile {
  std::string path;    // the running program's full path
  std::string folder;  // its folder, with the separator; empty when it has none of its own
};

/// The file the running program was loaded from; name_given is parameter 0 as the launcher
/// gave it, for where the system can't tell.
ExecutableFile FindExecutableFile(const std::string& name_given);

}  // namespace platform
