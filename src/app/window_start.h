// The window's start, in the part of the program that brings in the GUI library: loaded only
// once a display may be there, so that a start without one never pays for loading it.
#pragma once

#include "app/window_part.h"

/// The part's entry (TARVEL_WINDOW_ENTRY): shows the report of program's session in the window
/// when a display answers, and returns 1 once the window is gone; returns 0 at once, having
/// changed nothing, when none answers or program is not a table of this version.
extern "C" int TarvelWindowPart(const TarvelProgramCalls* program);
