// The sources of the launch that more than one part of the capture reads (the context lines,
// the hand-on, the start): each read from the system once, by CaptureLaunch, before the
// start-up sets this process's own error mode.
#pragma once

#include <memory>
#include <string>
#include <windows.h>

#include "platform/process_start.h"

namespace platform {

struct StartSources {
  std::wstring command_line;  // the raw line as GetCommandLineW gives it
  std::wstring module_path;   // the program's own file by its UTF-16 name; empty when unknown
  STARTUPINFOW startup{};     // as the launcher gave it
  HANDLE standard[3] = {nullptr, nullptr, nullptr};  // input, output, error as received
  UINT error_mode = 0;
};

StartSources ReadStartSources();

/// The context lines' part of the launch (launch_context_win32.cpp).
std::shared_ptr<const LaunchContext> CaptureLaunchContext(const StartSources& sources);

/// What a program handed on must be given back (hand_on_win32.cpp).
std::shared_ptr<const HandOnKept> KeepForHandOn(const StartSources& sources);

}  // namespace platform
