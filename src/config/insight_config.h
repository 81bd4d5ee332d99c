// The launch-insight switches: all off unless the settings file turns them on.
#pragma once

#include <string>
#include <string_view>

struct InsightConfig {
  bool ReportContext = false;      // [Report] Context: the context section in the report
  bool ReportChanges = false;      // [Report] Changes: the changes section, and the record for next time
  bool SaveToFileContext = false;  // [SaveToFile] Context: <stamp>_CTX.txt
  bool SaveToFileRecord = false;   // [SaveToFile] Record: <stamp>_RUN.json
  std::string CompareWith;         // [Report] CompareWith: the record Changes compares with (empty: the newest)
  int SaveToFileKeep = 0;          // [SaveToFile] Keep: the launches whose files stay in the output folder (0: all)

  bool Any() const { return ReportContext || ReportChanges || SaveToFileContext || SaveToFileRecord; }
  bool operator==(const InsightConfig&) const = default;
};

/// The four switches from a settings file's text (as decoded for the profile rules), each off
/// when missing or not a number, CompareWith as written (empty when missing), and Keep (0,
/// every launch kept, when missing, not a number or below 1).
InsightConfig LoadInsightConfigFromText(std::string_view profile_text);
