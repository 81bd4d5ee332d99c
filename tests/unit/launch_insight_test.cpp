#include "report/launch_insight.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "text/launch_record.h"

namespace {

using Lines = std::vector<std::string>;

struct Folder {
  std::map<std::string, std::string> bytes;  // name: content
  std::map<std::string, int64_t> times;      // name: when written, UTC
  std::vector<std::string> read;             // names read whole, in order
};

std::string RecordOf(const std::string& param) {
  text::LaunchRecord record;
  record.command_line = "tarvel " + param;
  record.params = {"/opt/t/tarvel", param};
  return text::WriteLaunchRecord(record);
}

LaunchInsightSources SourcesOver(Folder& folder) {
  LaunchInsightSources sources;
  sources.record_names = [&folder](const std::string&) {
    Lines names;
    for (const auto& [name, bytes] : folder.bytes) names.push_back(name);
    return names;
  };
  sources.read_file = [&folder](const std::string& path) -> std::optional<std::string> {
    const std::string name = path.substr(path.rfind('/') + 1);
    folder.read.push_back(name);
    return folder.bytes.at(name);
  };
  sources.record_time = [&folder](const std::string& path) -> std::optional<int64_t> {
    const auto it = folder.times.find(path.substr(path.rfind('/') + 1));
    if (it == folder.times.end()) return std::nullopt;
    return it->second;
  };
  sources.utc_now = [] { return INT64_C(2000); };
  return sources;
}

// The earlier launch is the one written last, whatever local time its name tells: a launch
// under another TZ, or after the clock went back, is named out of order.
TEST(LaunchInsight, ComparesWithTheRecordWrittenLast) {
  const struct {
    const char* name;
    std::map<std::string, int64_t> times;
    Lines expected_first_lines;
  } cases[] = {
      {"written last though named later than this launch (another TZ)",
       {{"20261215_230000_000_RUN.json", 1000}, {"20261215_090000_000_RUN.json", 900}},
       {"Compared with: 20261215_230000_000_RUN.json", "~Param 1: late -> now"}},
      {"written last though named earlier (the clock went back)",
       {{"20261215_230000_000_RUN.json", 900}, {"20261215_090000_000_RUN.json", 1000}},
       {"Compared with: 20261215_090000_000_RUN.json", "~Param 1: early -> now"}},
      {"a record written after this launch began still counts",
       {{"20261215_230000_000_RUN.json", 3000}, {"20261215_090000_000_RUN.json", 1000}},
       {"Compared with: 20261215_230000_000_RUN.json", "~Param 1: late -> now"}},
      {"a name that vanished is passed over",
       {{"20261215_090000_000_RUN.json", 1000}},
       {"Compared with: 20261215_090000_000_RUN.json", "~Param 1: early -> now"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    folder.bytes = {{"20261215_230000_000_RUN.json", RecordOf("late")},
                    {"20261215_090000_000_RUN.json", RecordOf("early")},
                    {"20261215_120000_000_RUN.json", RecordOf("own")}};
    folder.times = c.times;
    folder.times["20261215_120000_000_RUN.json"] = 5000;  // this launch's own name: never compared
    LaunchInsightRun run({.ReportChanges = true}, SourcesOver(folder), "/opt/t/20261215_120000_000");
    const std::string section = run.ChangesSection("tarvel now", {"/opt/t/tarvel", "now"}, "");
    for (const std::string& line : c.expected_first_lines) {
      EXPECT_NE(section.find(line + "\r\n"), std::string::npos) << line << "\n" << section;
    }
    EXPECT_EQ(folder.read.size(), 1u);
  }
}

// This launch's record carries the time it was written, for the next launch to order by.
TEST(LaunchInsight, RecordCarriesItsUtcTime) {
  Folder folder;
  LaunchInsightRun run({.SaveToFileRecord = true}, SourcesOver(folder), "/opt/t/20261215_120000_000");
  const std::optional<std::string> json = run.RecordText("tarvel", {"/opt/t/tarvel"}, "");
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(text::RecordTimeAtStart(*json), 2000);
}

}  // namespace
