// What the process was started with, captured once before anything else runs.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct ProcessStart {
  std::string raw_command_line;    // argv joined and quoted (see BuildCommandLine)
  std::vector<std::string> args;   // argv[0..argc-1], byte for byte
  std::string executable_path;     // the kernel's path of the running executable
};

/// Records argv and the executable path, and makes broken pipes and file-size limits
/// ordinary write failures instead of signals that kill the process. Call once, first.
void CaptureProcessStart(int argc, const char* const* argv);

/// The values recorded by CaptureProcessStart (empty before it).
const ProcessStart& CapturedStart();

/// The running executable's full path as the kernel reports it; empty if it can't.
std::string ReadExecutablePath();

/// DirectoryOf the captured executable path: where settings and output files live.
std::string ExecutableDirectory();

}  // namespace platform
