// The program without a window, for a start where none can be created (no desktop, no display).
#pragma once

/// Runs the report as the window would, with the report that the window would show sent to
/// standard output instead (once, also when the settings send it there too). Returns 0.
int RunHeadless();
