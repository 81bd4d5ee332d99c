// Ctrl+C, Ctrl+Break and the closing of its console, for a Windows console program.
#pragma once

#include <memory>

namespace platform {

/// The exit code of a console program that Ctrl+C or Ctrl+Break ended (STATUS_CONTROL_C_EXIT,
/// what the system's own handling gives).
inline constexpr int kConsoleInterruptExitCode = static_cast<int>(0xC000013AU);

/// From now on Ctrl+C, Ctrl+Break and the closing of the console call on_interrupt, on a thread
/// the system starts for it. When it returns true the program ends itself, on its own path;
/// false leaves the system's handling (the process ends at once). A program without a console
/// is never called.
void OnConsoleInterrupt(bool (*on_interrupt)());

/// Held while this process waits for a program it started. Ctrl+C and Ctrl+Break are then the
/// program's, which shares the console and has them from it: here they neither call
/// on_interrupt nor end the process. Closing the console, a log-off or a shutdown first lets the
/// program go (LetProgramGo), then reaches on_interrupt as before.
std::shared_ptr<const void> WaitingForProgram();

/// The program handed on is ended with this process (a job that is closed when this process
/// ends, however it ends: TerminateProcess as a launcher ends its program, a crash), as it
/// would have ended had it been started in this one's place. When the whole session ends
/// (the console closed, a log-off, a shutdown) the system tells the program itself and ends it
/// on its own time: from then on this process's end leaves it be (hand_on_win32.cpp).
void LetProgramGo();

}  // namespace platform
