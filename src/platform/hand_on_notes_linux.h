// A launch handed on and coming back: each process that hands on notes, in a file named by its
// process id in a folder of the user's own, what it handed on (its start time, so that a
// reused id is told apart, and a digest of this program's file, the name it was called by, the
// arguments, the working directory and the program). A launch that finds the same note for
// itself or any process above it is the same launch again. Nothing of it is in what the
// program receives.
#pragma once

#include <string>

#include "platform/process_start.h"

namespace platform {

/// This launch, handed on to path, would be the same as one a process above it (or this very
/// process, before an exec) already handed on.
bool LaunchComesBack(const ProcessLaunch& launch, const std::string& path);

/// Notes that this process hands on to path; one line per pass of a launch that replaces itself.
void NoteHandOn(const ProcessLaunch& launch, const std::string& path);

}  // namespace platform
