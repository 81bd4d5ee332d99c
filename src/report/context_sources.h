// The launch and the sources of the real process, for the report run.
#pragma once

#include <memory>

#include "report/report_run.h"

/// The launch as platform::CaptureProcessStart recorded it: taken once, at start.
Launch CapturedLaunch();

/// Standard input, the context captured at start, and the files beside the executable.
std::unique_ptr<ReportSources> ProcessSources();
