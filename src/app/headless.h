// The program without a window: for ssh, cron, CI, or any start where no display opens.
#pragma once

/// Runs the report as the window would, with the report that the window would show sent to
/// standard output instead (once, also when the settings send it there too). Returns 0.
int RunHeadless();

/// True when a display server answers: an X server on DISPLAY, a Wayland compositor on
/// WAYLAND_DISPLAY that this Qt can speak to, or a Qt platform chosen that needs neither.
bool DisplayAvailable();
