// Which Qt platform, if any, can open the window.
#pragma once

#include <optional>
#include <string>

#include "platform/display_server.h"

struct QtPlatformChoice {
  std::optional<std::string> name;  // the Qt platform, or none: the program runs headless
  platform::XServerHold hold;       // for "xcb": release once Qt has its own connection
};

/// "xcb" when an X server answers on DISPLAY within two seconds and has the screen it names,
/// else "wayland" when a compositor answers on WAYLAND_DISPLAY within two seconds, each only when this Qt has
/// that platform plugin; nothing otherwise, and the program runs headless. QT_QPA_PLATFORM and the like are never consulted.
QtPlatformChoice ChooseQtPlatform();
