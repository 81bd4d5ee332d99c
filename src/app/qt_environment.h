// The environment Qt starts in: chosen by the program, never by whoever launched it.
#pragma once

#include <string>

/// Removes from the process environment every variable through which a launcher could steer
/// Qt: plugin and platform choices, plugin paths, fatal or debugging output, session
/// management; the desktop's scaling preferences stay when their values make sense. Then
/// selects platform. The report is unaffected: it shows the environment captured at start.
void PrepareQtEnvironment(const std::string& platform);
