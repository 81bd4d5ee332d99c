// The report run: gathers the execution context once and delivers the report to every sink
// the settings switch on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "config/config.h"

/// What the run needs from whoever displays it: the window, or the headless path.
struct ReportDisplay {
  std::function<void(std::string_view report)> show_text;  // replaces the whole view
  // Replaces the whole view too, in place of show_text when set: storage keeps the report's
  // bytes alive and unchanged, so a view may hold on to them instead of copying a report of
  // any size.
  std::function<void(std::shared_ptr<const void> storage, std::string_view report)> show_shared_text;
  std::function<void(bool busy)> set_busy;                 // hourglass on and off
  std::function<void()> terminate;                         // end without closing the window
};

/// Assembles the report in its fixed order, writing each side file before the next source is
/// read, and hands it to display, the log file and standard output as config says. Ends by
/// asking display to terminate when config.AutoExit is set.
void RunReport(const TConfig& config, const std::string& output_prefix, const ReportDisplay& display);
