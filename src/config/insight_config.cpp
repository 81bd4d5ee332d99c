#include "config/insight_config.h"

#include "config/read_integer.h"

InsightConfig LoadInsightConfigFromText(std::string_view profile_text) {
  InsightConfig config;
  config.ReportContext = ReadProfileBool(profile_text, "Report", "Context", false);
  config.ReportChanges = ReadProfileBool(profile_text, "Report", "Changes", false);
  config.SaveToFileContext = ReadProfileBool(profile_text, "SaveToFile", "Context", false);
  config.SaveToFileRecord = ReadProfileBool(profile_text, "SaveToFile", "Record", false);
  return config;
}
