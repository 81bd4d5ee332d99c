// Whether a display server answers, asked before any GUI library is started.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <utility>

#include "platform/owned_fd_posix.h"

namespace platform {

/// The display check's own connection to the X server, kept open while held: a server that
/// resets when its last client leaves (Xvfb's default, a server started by xinit) would
/// otherwise reset just as the GUI library connects, and that connection would fail. Released
/// (the connection closed) when destroyed or by Release. Moves, never copies.
class XServerHold {
 public:
  XServerHold() = default;
  XServerHold(pid_t child, OwnedFd line) : child_(child), line_(std::move(line)) {}
  XServerHold(XServerHold&& other) noexcept : child_(other.child_), line_(std::move(other.line_)) { other.child_ = -1; }
  XServerHold& operator=(XServerHold&& other) noexcept;
  XServerHold(const XServerHold&) = delete;
  XServerHold& operator=(const XServerHold&) = delete;
  ~XServerHold() { Release(); }

  void Release() noexcept;

 private:
  pid_t child_ = -1;
  OwnedFd line_;
};

struct XServerAnswer {
  bool usable = false;            // the connection was set up and the named screen exists
  std::string accessibility_bus;  // the root window's AT_SPI_BUS property, when it has one
  XServerHold hold;               // the check's connection, for a usable answer asked first
};

/// Asks the X server that display names (DISPLAY's syntax) for a connection, giving up after
/// bound: a server that accepts and never answers, a host that can't be reached, an
/// authority file that never ends, and a screen number the server does not have all leave it
/// unusable. The asking runs in a child process, so nothing of it can hold this one. A usable
/// answer holds the child's connection open (see XServerHold) and is kept: asked again for the
/// same display, it is given at once, without a hold.
XServerAnswer AskXServer(const std::string& display, std::chrono::milliseconds bound);

/// True when the Wayland compositor socket that name gives (WAYLAND_DISPLAY's syntax, relative
/// to runtime_dir unless absolute) accepts a connection and answers a first request within bound.
bool WaylandCompositorAnswers(const std::string& name, const std::string& runtime_dir,
                              std::chrono::milliseconds bound);

/// Once the GUI library has loaded the X client library (if it has): a lost connection to the
/// X server ends the process with exit(1) without a word, as the GUI library does when it
/// notices the loss first; the client library's own default prints to standard error first.
void QuietLostXConnection();

}  // namespace platform
