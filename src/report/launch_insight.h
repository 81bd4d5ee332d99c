// The launch insight inside the report run: the context section and its file, the changes
// section, and the launch record, each only when the run's plan asks for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/launch_index_sync.h"
#include "report/output_file_names.h"
#include "report/report_plan.h"
#include "report/report_sources.h"
#include "text/launch_record.h"

/// What the insight tells of the run's own place, and which record it compares with.
struct InsightOptions {
  std::string settings_file;     // the settings file read; empty: none
  std::string output_folder;     // where the side files go; empty: the prefix's folder
  std::string output_refused;    // why the output folder takes no file; empty: it does
  std::vector<SideFile> files;   // the side files the settings ask for
  std::string compare_with;      // [Report] CompareWith as read
  bool changes = false;          // the changes section is made
};

/// What the launch index needs after a launch: its whole text put in place (none: left as it
/// is), then this launch's line appended to it (none: nothing to add).
struct IndexWrite {
  std::string text;
  std::string line;
};

/// The insight's part of one run: the run's plan says which of its parts are asked for.
class LaunchInsightRun {
 public:
  /// sources and launch must outlive the insight.
  LaunchInsightRun(ReportSources& sources, const Launch& launch, std::string output_prefix,
                   InsightOptions options = {});

  /// The context section ("* Context:", a summary line, then the lines named for a reader);
  /// its file holds the same lines. The record keeps the raw lines. After what the launcher
  /// set up come the settings file, the output folder and, when no new file can be made there
  /// now, a line for each side file the run would write.
  ReportSection ContextSection();

  /// The changes section comparing this launch with the record CompareWith chooses beside it
  /// (none looked for without a prefix: the run then has no folder of its own).
  ReportSection ChangesSection(const text::StdInSummary& stdin_summary);

  /// This launch's record as JSON.
  std::string RecordText(const text::StdInSummary& stdin_summary);

  /// Once this launch's files are in place (its record saved or not): what the launch index at
  /// IndexPath() needs. Where ChangesSection made the index anew, the whole of it; this
  /// record's line when it was saved, to be appended (where an index is there) last of all, so
  /// that the index is no older than anything in the folder. None when nothing is to be written.
  std::optional<IndexWrite> IndexAfterRecord(bool record_saved);
  std::string IndexPath() const;

 private:
  const std::vector<std::string>& Context();
  // This launch as a record, made once: the same for the changes and the record file.
  const text::LaunchRecord& Now(const text::StdInSummary& stdin_summary);

  ReportSources& sources_;
  const Launch& launch_;
  std::string prefix_;
  InsightOptions options_;
  std::optional<std::vector<std::string>> context_;
  std::optional<text::LaunchRecord> now_;
  std::optional<LaunchIndexState> index_;  // the folder's index as ChangesSection made it anew
  // Whether nothing in the folder changed since its index was last added to, asked when the
  // insight is made, before this launch puts anything there.
  std::optional<bool> index_current_;
  bool IndexCurrent();
};
