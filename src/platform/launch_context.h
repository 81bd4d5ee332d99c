// What the launcher set up besides arguments and environment: the working directory, the
// user, inherited handles, signals, limits and the like, captured before the program opens
// anything of its own, and told as "Name: value" lines.
#pragma once

#include <string>
#include <vector>

namespace platform {

/// Records the launch state. Call first of all, before anything opens a handle or changes a
/// signal's disposition; whatever it opens itself is closed again before it returns.
void CaptureLaunchContext();

/// The context lines for what CaptureLaunchContext recorded (names of users, groups, the
/// host and the system are looked up now). Empty before the capture.
std::vector<std::string> LaunchContextLines();

/// The environment entries as received, in order.
std::vector<std::string> LaunchEnvironmentEntries();

/// The working directory at start; empty when it could not be read.
std::string LaunchDirectory();

/// The parent's program at start as a path; empty when unknown (or, on Windows, ended).
std::string LaunchParentProgram();

/// The controlling terminal at start ("/dev/pts/1"; on Windows "console" when one was
/// attached); empty when there was none.
std::string LaunchTerminal();

/// A line that repeats this launch from a terminal: on POSIX systems for sh (working
/// directory, exactly the environment received, the program and every parameter, each
/// quoted); on Windows for cmd (working directory and the raw command line).
std::string LaunchCommandForShell();

}  // namespace platform
