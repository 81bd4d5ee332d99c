// The report run: gathers the execution context once and delivers the report to every sink
// the settings switch on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "config/config.h"
#include "platform/large_buffer.h"
#include "report/launch_insight.h"

/// Where the run reads the execution context. Passed in, so that tests can hand it fakes and
/// watch the order of reads and writes; ProcessSources() gives the real ones.
struct ReportSources {
  std::function<std::string()> command_line;                  // the raw command line
  std::function<int()> param_count;                           // N
  std::function<std::string(int i)> param_str;                // parameter 0 to N
  std::function<std::string()> environment_text;
  std::function<size_t()> expected_stdin_size;                // a hint, 0 when unknown
  std::function<void(platform::LargeBuffer& text)> read_stdin_text;  // appends the line text
  // What the launch insight reads, asked for only when config.Insight switches it on.
  std::function<LaunchInsightSources()> launch_insight;
};

/// Where the run delivers. Any member may be empty: that sink is simply not there.
/// ProcessSinks() gives the real files and standard output; the display fills in the rest.
struct ReportSinks {
  std::function<bool(const std::string& file_name, std::string_view text)> save_to_file;
  std::function<void(std::string_view report)> write_stdout;
  // Replaces the whole view. report stays valid and unchanged while keeper is held, so a
  // view may keep the bytes of a report of any size instead of copying them.
  std::function<void(std::shared_ptr<const void> keeper, std::string_view report)> show_text;
  std::function<void(bool busy)> set_busy;                  // hourglass on and off
  std::function<void()> terminate;                          // end without closing the window
};

/// Assembles the report in its fixed order and hands it to the sinks as config says. Each side
/// file is written before the next source is read; the view gets the report before the log
/// file, standard output last. Ends by asking to terminate when config.AutoExit is set.
void RunReport(const TConfig& config, const std::string& output_prefix, const ReportSources& sources,
               const ReportSinks& sinks);
