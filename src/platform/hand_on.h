// Handing the launch on to another program, with exactly what this process was handed: the
// argument vector, the environment block as received, the working directory, the descriptors,
// the ignored signals and the blocked mask (limits, umask and nice are never changed here).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/owned_file.h"
#include "platform/process_start.h"
#include "platform/stdin_reader.h"

// What a program started in this one's place must still receive is kept by CaptureLaunch
// (process_start.h), before the start-up changes it: the argument vector, the environment
// block, the descriptors open, the ignored signals and the blocked mask (on Windows: the raw
// command line, the environment block, the current directory, the start-up info, the standard
// handles and the error mode).
namespace platform {

/// CheckHandOnProgram's answers for a path that leads back to this program: the very file,
/// another copy or build of it (its file carries kProgramMark), or a launch this one already
/// handed on, coming back through a program in between (Linux).
inline constexpr int kHandOnIsSelf = -1;
inline constexpr int kHandOnIsCopy = -2;
inline constexpr int kHandOnComesBack = -3;

/// What every build of this program carries in a section named ".tarvel" of its file, so that
/// a hand-on can tell another copy of it from the program it stands in for.
inline constexpr char kProgramMark[] = "Tarvel stands in for a program here";

/// 0 when path names a program that can start in this one's place; otherwise why not: an errno
/// value (ENOENT, EACCES, EISDIR, ...) or one of the answers above (also through links).
int CheckHandOnProgram(const ProcessLaunch& launch, const std::string& path);

/// The program called name on the PATH this process was started with, passing over every
/// folder in which that name leads to this program or another copy of it (or where it cannot
/// run, as a shell passes over it). Empty when none is found.
std::string FindOnStartPath(const ProcessLaunch& launch, const std::string& name);

/// The folder of the file path leads to, every link followed (with its trailing separator);
/// path's own folder when that cannot be told.
std::string ProgramFileFolder(const std::string& path);

/// The links path leads through to the program, each as read ("/etc/alternatives/cc", then
/// "/usr/bin/gcc"); empty when path is no link (or where links are not followed, Windows).
std::vector<std::string> LinksOf(const std::string& path);

/// "cannot hand on to <path>: <why>", the words for CheckHandOnProgram's answer error.
std::string HandOnRefusal(const std::string& path, int error);

/// The exit code a shell gives a program it cannot start for error: 127 not found, else 126.
int HandOnExitCode(int error);

struct HandOnWatch;

/// A program started in this one's place.
struct HandOnChild {
  long long id = 0;   // the process id; 0 when nothing started
  int error = 0;      // why it could not start (an errno value), when id is 0
  OwnedFile input;    // the pipe feeding its standard input (FeedStdInLines); none without one
  // Watches it until it ends (POSIX): the terminal's Ctrl+C and Ctrl+\ are the program's to
  // decide on, as under a shell's system(); the signals sent to this process go on to it; its
  // stops stop this process too. Once a signal that asked this process to end was passed on
  // (or the terminal's keys came while its input was still fed), this process ends as the
  // program ended, as soon as it has. On Windows, the console's Ctrl+C and Ctrl+Break are the
  // program's while it runs. None where nothing is watched.
  std::shared_ptr<HandOnWatch> watch;
};

/// What a program handed on sees as argv[0]: launch's own when null (on Windows the raw
/// command line always goes over as received).
using HandOnArgv0 = const std::string*;

/// Starts path with what launch kept, argv[0] as argv0 says. With pipe_input (and a standard input that can be read)
/// the program reads a pipe that FeedStdInLines fills; else it gets the same standard input.
/// The program is not tied to this process: it goes on when this one ends.
HandOnChild StartHandOn(const ProcessLaunch& launch, const std::string& path, HandOnArgv0 argv0, bool pipe_input);

/// ReadStdInLines that also hands every byte read on to child's input as it arrives, and then,
/// after the line rules have ended, the rest of standard input too. A program that stops
/// reading (its end closed) is fed no more; reading and recording go on. Closes the input.
bool FeedStdInLines(const ProcessLaunch& launch, HandOnChild& child, const LineTextOut& out,
                    const LineTextOut& received = {});

/// How a program ended: its exit code, or the signal that ended it.
struct ProgramEnd {
  int exit_code = 0;
  int signal = 0;  // non-zero when a signal ended it
};

/// Waits for child to end.
ProgramEnd WaitForHandOn(const HandOnChild& child);

/// Replaces this process with path, given what StartHandOn would give it (the process id stays
/// the program's). Returns only when that fails, with the errno value; ENOSYS where a process
/// cannot be replaced (Windows), and the caller starts the program and waits for it instead.
int ReplaceWithHandOn(const ProcessLaunch& launch, const std::string& path, HandOnArgv0 argv0);

/// Ends this process as end says: the same exit code, or the same signal with its default action.
[[noreturn]] void EndAsProgramEnded(const ProgramEnd& end);

/// Writes line and a line break to standard error, when launch found it open.
void WriteStdErrLine(const ProcessLaunch& launch, const std::string& line);

}  // namespace platform
