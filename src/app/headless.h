// The program without a window: for ssh, cron, CI, or any start where no display opens.
#pragma once

/// Runs the report as the window would, with the report that the window would show sent to
/// standard output instead (once, also when the settings send it there too). Returns 0.
int RunHeadless();
