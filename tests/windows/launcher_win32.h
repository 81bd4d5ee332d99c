// A launcher of our own: starts a program with an exact raw command line, an exact
// environment block and exact standard input, and collects its standard output.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct Launch {
  std::string program;                    // full path, given to CreateProcessA apart from the line
  std::string command_line;               // handed over byte for byte
  std::vector<std::string> environment;   // the block's entries, in order
  std::optional<std::string> stdin_bytes; // nullopt: no standard-input handle at all
  int show_command = -1;                  // a wShowWindow for the start-up info, or -1 for none
  std::string current_directory;          // empty: the launcher's own
  std::optional<std::string> title;       // the start-up info's title, when given
  bool title_is_link = false;             // and marked as a shortcut's name
  bool crt_files = false;                 // the standard handles also in the C run-time's table of
                                          // open files (lpReserved2), as its spawn functions hand them
  std::wstring wide_program;              // when given, started by this name (CreateProcessW), the
                                          // line and folder read in the ANSI code page, no title
  std::vector<std::wstring> wide_environment;  // when given, the block in UTF-16 instead of environment
};

struct LaunchResult {
  bool started = false;
  unsigned long exit_code = 0;
  std::string stdout_bytes;
};

/// Starts launch.program, feeds its input from a thread of its own, reads its output to the
/// end and waits for it to exit (at most timeout_ms, after which it is killed).
LaunchResult RunProgram(const Launch& launch, unsigned long timeout_ms = 60000);

/// True when the system can start program at all (false, say, for a 32-bit program where
/// Windows has no WOW64 or Wine lacks its 32-bit part). Nothing of it runs.
bool CanStart(const std::string& program);

/// A fresh folder under the system's temporary folder, with a trailing backslash.
std::string MakeTempFolder();

/// Deletes folder and everything in it.
void RemoveFolder(const std::string& folder);

/// The names of the files (not folders) directly in folder, which ends with a separator.
std::vector<std::string> FilesIn(const std::string& folder);

/// Puts a file holding exactly bytes at path; false when it can't be written whole.
bool WriteFileBytes(const std::string& path, std::string_view bytes);

}  // namespace testing_support
