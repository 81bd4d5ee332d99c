// The launch insight inside the report run: the context section and its file, the changes
// section, and the launch record, each only when its switch is on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/insight_config.h"
#include "text/launch_record.h"

/// What the insight reads, passed in so that tests can hand it fakes; ProcessLaunchInsight()
/// gives the real ones.
struct LaunchInsightSources {
  std::function<std::vector<std::string>()> context_lines;        // "Name: value"
  std::function<std::vector<std::string>()> environment_entries;  // as received, in order
  std::function<std::vector<std::string>(const std::string& folder)> record_names;  // *_RUN.json there
  std::function<std::optional<std::string>(const std::string& path)> read_file;     // nullopt: unreadable
  // When the record at path was written (ns since 1970 UTC): the time it names, else the
  // file's own; nullopt when nothing is there.
  std::function<std::optional<int64_t>(const std::string& path)> record_time;
  std::function<int64_t()> utc_now;  // ns since 1970 UTC
};

inline constexpr std::string_view kContextFileSuffix = "_CTX.txt";
inline constexpr std::string_view kRecordFileSuffix = "_RUN.json";

/// The insight's part of one run. Each step does nothing when its switch is off, so a run
/// with every switch off is the run without insight.
class LaunchInsightRun {
 public:
  LaunchInsightRun(const InsightConfig& config, LaunchInsightSources sources, std::string output_prefix);

  /// Whether the changes section is shown: it needs standard input read before it.
  bool ShowsChanges() const { return config_.ReportChanges; }

  /// The context section ("* Context:" and its lines, CR LF) when shown, else empty; the
  /// context file's text goes to save when that is switched on.
  std::string ContextSection(const std::function<void(std::string_view suffix, std::string_view text)>& save);

  /// The changes section comparing this launch with the newest earlier record beside it.
  std::string ChangesSection(const std::string& command_line, const std::vector<std::string>& params,
                             std::string_view stdin_text);

  /// This launch's record as JSON when a switch asks for it (Record, or Changes for the next
  /// launch), else nullopt.
  std::optional<std::string> RecordText(const std::string& command_line, const std::vector<std::string>& params,
                                        std::string_view stdin_text);

 private:
  const std::vector<std::string>& Context();
  // This launch as a record, made once: the same for the changes and the record file.
  const text::LaunchRecord& Now(const std::string& command_line, const std::vector<std::string>& params,
                                std::string_view stdin_text);

  InsightConfig config_;
  LaunchInsightSources sources_;
  std::string prefix_;
  std::optional<std::vector<std::string>> context_;
  std::optional<text::LaunchRecord> now_;
};

/// The real sources: the context captured at start and the files beside the executable.
LaunchInsightSources ProcessLaunchInsight();
