// The report run: gathers the execution context once and delivers the report to each place
// the settings switch on.
#pragma once

#include <string>

#include "config/config.h"
#include "config/settings_place.h"
#include "report/report_outputs.h"
#include "report/report_plan.h"
#include "report/report_sources.h"

/// Assembles the report in its fixed order and delivers it as plan says: written through
/// output, shown on screen. Each side file is written before the next source is read; the
/// view gets the report before the log file, standard output last. Ends by asking the screen to
/// terminate when the plan says so. place names the settings file read (empty: none) and the
/// output folder (empty: the prefix's), for the launch insight to tell.
void RunReport(const DeliveryPlan& plan, const Launch& launch, ReportSources& sources, ReportOutput& output,
               ReportScreen& screen, const SettingsPlace& place = {});

/// The same for config with a window, the files named after output_prefix.
inline void RunReport(const TConfig& config, const std::string& output_prefix, const Launch& launch,
                      ReportSources& sources, ReportOutput& output, ReportScreen& screen,
                      const SettingsPlace& place = {}) {
  RunReport(PlanDelivery(config, output_prefix), launch, sources, output, screen, place);
}
