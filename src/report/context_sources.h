// The launch and the sources of the real process, for the report run.
#pragma once

#include <memory>

#include "platform/process_start.h"
#include "report/report_run.h"

// Both read launch (platform::CaptureLaunch) while they live: it must outlive them.

/// The report's view of launch, Copy as command's line included.
Launch ReportLaunch(const platform::ProcessLaunch& launch);

/// Standard input, the context and environment of launch, and the files beside the executable.
std::unique_ptr<ReportSources> ProcessSources(const platform::ProcessLaunch& launch);
