// The window's start, in the part of the program that brings in the GUI library: loaded only
// once a display may be there, so that a start without one never pays for loading it.
#pragma once

#include "app/report_session.h"

/// The entry the program looks up by this name in the loaded part.
inline constexpr char kShowWindowEntry[] = "TarvelShowWindow";
using ShowWindowEntry = bool (*)(ReportSession& session, const char* program);

/// Shows session's report in the window when a display answers, and returns once the window
/// is gone (true); returns false at once, having changed nothing, when none answers.
extern "C" bool TarvelShowWindow(ReportSession& session, const char* program);
