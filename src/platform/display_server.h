// Whether a display server answers, asked before any GUI library is started.
#pragma once

#include <chrono>
#include <string>

namespace platform {

struct XServerAnswer {
  bool usable = false;            // the connection was set up and the named screen exists
  std::string accessibility_bus;  // the root window's AT_SPI_BUS property, when it has one
};

/// Asks the X server that display names (DISPLAY's syntax) for a connection, giving up after
/// bound: a server that accepts and never answers, a host that can't be reached, an
/// authority file that never ends, and a screen number the server does not have all leave it
/// unusable. The asking runs in a child process, so nothing of it can hold this one. A usable
/// answer is kept: asked again for the same display, it is given at once.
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
