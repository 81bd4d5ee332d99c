// The launch insight inside the report run: the context section and its file, the changes
// section, and the launch record, each only when its switch is on.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/output_file_names.h"
#include "report/report_plan.h"
#include "text/launch_record.h"

/// What the insight reads, passed in so that tests can hand it fakes; ProcessLaunchInsight()
/// gives the real ones.
struct LaunchInsightSources {
  std::function<std::vector<std::string>()> context_lines;        // "Name: value"
  std::function<std::vector<std::string>()> environment_entries;  // as received, in order
  std::function<std::vector<std::string>(const std::string& folder)> record_names;  // *_RUN.json there
  std::function<std::optional<std::string>(const std::string& path)> read_file;     // nullopt: unreadable
};

/// The insight's part of one run: the run's plan says which of its parts are asked for.
class LaunchInsightRun {
 public:
  LaunchInsightRun(LaunchInsightSources sources, std::string output_prefix);

  /// The context section ("* Context:" and its lines); its file holds the lines.
  ReportSection ContextSection();

  /// The changes section comparing this launch with the newest earlier record beside it (none
  /// looked for without a prefix: the run then has no folder of its own).
  ReportSection ChangesSection(const std::string& command_line, const std::vector<std::string>& params,
                               std::string_view stdin_text);

  /// This launch's record as JSON.
  std::string RecordText(const std::string& command_line, const std::vector<std::string>& params,
                         std::string_view stdin_text);

 private:
  const std::vector<std::string>& Context();
  // This launch as a record, made once: the same for the changes and the record file.
  const text::LaunchRecord& Now(const std::string& command_line, const std::vector<std::string>& params,
                                std::string_view stdin_text);

  LaunchInsightSources sources_;
  std::string prefix_;
  std::optional<std::vector<std::string>> context_;
  std::optional<text::LaunchRecord> now_;
};

/// The real sources: the context captured at start and the files beside the executable.
LaunchInsightSources ProcessLaunchInsight();
