#include "config/insight_config.h"

#include <algorithm>

#include "text/profile.h"
#include "text/read_integer.h"

InsightConfig LoadInsightConfigFromText(std::string_view profile_text) {
  InsightConfig config;
  config.ReportContext = text::ReadProfileBool(profile_text, "Report", "Context", false);
  config.ReportChanges = text::ReadProfileBool(profile_text, "Report", "Changes", false);
  config.SaveToFileContext = text::ReadProfileBool(profile_text, "SaveToFile", "Context", false);
  config.SaveToFileRecord = text::ReadProfileBool(profile_text, "SaveToFile", "Record", false);
  config.CompareWith = text::FindProfileValue(profile_text, "Report", "CompareWith").value_or(std::string());
  config.SaveToFileKeep = std::max(0, text::ReadProfileInteger(profile_text, "SaveToFile", "Keep", 0));
  return config;
}
