// Ctrl+C, Ctrl+Break and the closing of its console, for a Windows console program.
#pragma once

namespace platform {

/// The exit code of a console program that Ctrl+C or Ctrl+Break ended (STATUS_CONTROL_C_EXIT,
/// what the system's own handling gives).
inline constexpr int kConsoleInterruptExitCode = static_cast<int>(0xC000013AU);

/// From now on Ctrl+C, Ctrl+Break and the closing of the console call on_interrupt, on a thread
/// the system starts for it. When it returns true the program ends itself, on its own path;
/// false leaves the system's handling (the process ends at once). A program without a console
/// is never called.
void OnConsoleInterrupt(bool (*on_interrupt)());

}  // namespace platform
