// What the launcher set up besides arguments and environment: the working directory, the
// user, inherited handles, signals, limits and the like, captured before the program opens
// anything of its own (CaptureLaunch), and told as "Name: value" lines.
#pragma once

#include <string>
#include <vector>

#include "platform/process_start.h"

namespace platform {

/// The context lines for launch (names of users, groups, the host and the system are looked
/// up now). Empty for a launch without its context.
std::vector<std::string> LaunchContextLines(const ProcessLaunch& launch);

/// The working directory at start; empty when it could not be read.
std::string LaunchDirectory(const ProcessLaunch& launch);

/// The parent's program at start as a path; empty when unknown (or, on Windows, ended).
std::string LaunchParentProgram(const ProcessLaunch& launch);

/// The controlling terminal at start ("/dev/pts/1"; on Windows "console" when one was
/// attached); empty when there was none.
std::string LaunchTerminal(const ProcessLaunch& launch);

/// The lines about the desktop entry the launcher named for this launch
/// (GIO_LAUNCHED_DESKTOP_FILE, its _PID this process's or its parent's): the entry, read as
/// any file is (bounded, never through a FIFO or a device), its Exec line beside the
/// parameters received. One line for an entry named for another process, or one that cannot
/// be read; none when no entry is named, and none on Windows.
std::vector<std::string> LaunchDesktopEntryLines(const ProcessLaunch& launch);

/// A line that repeats launch from a terminal: on POSIX systems for sh (working directory,
/// exactly the environment received, the program and every parameter, each quoted); on
/// Windows for cmd (working directory and the raw command line).
std::string LaunchCommandForShell(const ProcessLaunch& launch);

}  // namespace platform
