// What both systems' CaptureLaunch (process_start_linux.cpp, _win32.cpp) share: the parts of
// the start that are read the same way everywhere (process_start.cpp).
#pragma once

#include <string>
#include <vector>

#include "platform/process_start.h"

namespace platform {

struct CommandLine {
  std::string raw;                  // the system's command line, or one built from argv
  std::vector<std::string> params;  // [0] the program name as given, then the parameters
};

struct ExecutableFile {
  std::string path;    // the running program's full path
  std::string folder;  // its folder, with the separator; empty when it has none of its own
};

/// Fills in the rest of start, whose environment is read: the command line and parameters,
/// parameter 0 the executable's path, and the variables naming the user's folders.
void CompleteStart(ProcessStart& start, CommandLine line, ExecutableFile executable);

}  // namespace platform
