// The environment Qt starts in: chosen by the program, never by whoever launched it.
#pragma once

#include <string>

/// Removes from the process environment every variable through which a launcher could steer
/// Qt: plugin and platform choices, plugin paths, fatal or debugging output, session
/// management; the desktop's scaling preferences stay when their values make sense. Then
/// selects qt_platform, and hides a session or accessibility bus that takes a connection but
/// does not answer within half a second. The report is unaffected: it shows the environment
/// captured at start.
void PrepareQtEnvironment(const std::string& qt_platform);
