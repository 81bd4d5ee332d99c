// The environment Qt starts in: chosen by the program, never by whoever launched it.
#pragma once

#include <string>

/// Removes from the process environment every variable through which a launcher could steer
/// Qt: plugin and platform choices, plugin paths, fatal or debugging output, session
/// management. A scale factor survives only when it is a sane positive number. Then selects
/// platform. The report is unaffected: it shows the environment captured at start.
void PrepareQtEnvironment(const std::string& platform);
