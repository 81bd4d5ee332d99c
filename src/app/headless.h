// The program without a window: for ssh, cron, CI, or any start where no display opens.
#pragma once

#include "app/report_session.h"

/// Runs session's report on this thread as the window would, with the report that the window
/// would show sent to standard output instead (once, also when the settings send it there too).
void RunHeadless(ReportSession& session);
