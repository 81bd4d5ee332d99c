// The window's part of the program, carried inside the program's own file and loaded only
// when a display may be there.
#pragma once

#include "app/report_session.h"

/// Where DISPLAY or WAYLAND_DISPLAY names a display, loads the window's part and shows
/// session's report in the window if that display answers; returns once the window is gone
/// (true). Returns false, having changed nothing of the session, when neither names one, when
/// none answers, or when the part cannot be loaded: the report then goes without a window.
bool ShowWindowIfDisplayed(ReportSession& session, const char* program);
