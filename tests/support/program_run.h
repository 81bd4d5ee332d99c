// Starting the built program as a launcher would: exact argv, environment and input.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

/// A temporary folder holding a copy of the built program, removed at destruction.
struct ProgramFolder {
  ProgramFolder();
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  void WriteSettings(const std::string& ini) const;
  /// Names of the files in the folder, sorted, without the program and its settings.
  std::vector<std::string> OutputFiles() const;
  std::string Read(const std::string& name) const;

  std::string dir;         // with a trailing slash
  std::string program;     // full path of the copy
};

enum class Input { Text, Closed, Directory, Terminal };
// DynamicLoader: /lib64/ld-linux-x86-64.so.2 PROGRAM ARGS...; MemoryFile: fexecve of a memfd
// holding the program's bytes.
enum class StartedBy { Path, DynamicLoader, MemoryFile };
// NonBlockingSlowReader: a pipe the program finds non-blocking, read only after a pause.
enum class Output { Capture, Closed, DevFull, EarlyClosedPipe, NonBlockingSlowReader };

struct Launch {
  std::vector<std::string> argv;
  std::vector<std::string> env;
  Input input = Input::Text;
  std::string stdin_text;
  Output output = Output::Capture;
  long file_size_limit = -1;       // RLIMIT_FSIZE for the child, when >= 0
  long address_space_limit = -1;   // RLIMIT_AS for the child, when >= 0
  bool core_dumps = false;            // RLIMIT_CORE raised as far as allowed for the child
  bool terminal_keys = false;         // SIGINT and SIGQUIT at their default, as in a terminal's
                                      // foreground job (a background launcher ignores them)
  bool as_unprivileged_user = false;  // drop to nobody when running as root
  bool hide_proc = false;             // an empty /proc, in a mount namespace of its own (root only)
  StartedBy started_by = StartedBy::Path;
  // When set: the folder the program sees as "/", in a mount namespace of its own with the
  // system's /usr, /etc, /dev and /proc bound in (root only).
  std::string root_folder;
  std::string working_folder;  // the child's working directory when set
};

struct Result {
  int exit_code = -1;   // -1 when killed by a signal; 125: hide_proc or root_folder could not be set up
  int signal = 0;
  std::string out;      // standard output when captured
  std::string err;      // standard error
};

/// Runs program with launch and waits for it (at most timeout_seconds, then kills it).
Result RunProgram(const std::string& program, const Launch& launch, int timeout_seconds = 60);

}  // namespace testing_support
