// Whether a display server answers, asked before any GUI library is started.
#pragma once

#include <string>

namespace platform {

/// True when the X server that display names (DISPLAY's syntax) accepts a connection.
bool XServerAnswers(const std::string& display);

/// True when the Wayland compositor socket that name gives (WAYLAND_DISPLAY's syntax, relative
/// to runtime_dir unless absolute) accepts a connection.
bool WaylandCompositorAnswers(const std::string& name, const std::string& runtime_dir);

}  // namespace platform
