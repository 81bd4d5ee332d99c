// The named temporary files of this process (made where the file system offers no unnamed
// ones) removed on the ends that run no destructors.
#pragma once

namespace platform {

/// Removes every named temporary file this process still has open, and makes no more from
/// now on: for an end that skips destructors (the process is ended right after). Safe from
/// any thread and from a signal handler. Files already put in place under their own names
/// are never touched.
void RemoveNamedTemporaries();

/// Where SIGHUP, SIGINT or SIGTERM would end the process by their default action, they first
/// remove the named temporary files, then end it as before (killed by the same signal).
/// Signals the launcher left ignored stay ignored. Call once at start, after the signals'
/// state was captured.
void RemoveNamedTemporariesOnSignals();

}  // namespace platform
