// Ending the process at once, from any thread.
#pragma once

namespace platform {

/// Ends the process now with exit_code: no exit handlers, no destructors, nothing flushed, and
/// no waiting for other threads (one may be blocked reading standard input). Whatever was
/// already written to a file or to standard output stays written.
[[noreturn]] void EndProcessNow(int exit_code);

}  // namespace platform
