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

// A folder of records, each with the time it says it was written.
class FolderSources final : public ReportSources {
 public:
  explicit FolderSources(Folder& folder) : folder_(folder) {}
  bool ReadStdIn(const TextAppend&) override { return true; }
  Lines RecordNames(const std::string&) override {
    Lines names;
    for (const auto& [name, bytes] : folder_.bytes) names.push_back(name);
    return names;
  }
  std::optional<std::string> ReadFile(const std::string& path) override {
    const std::string name = Name(path);
    folder_.read.push_back(name);
    return folder_.bytes.at(name);
  }
  std::optional<int64_t> RecordTime(const std::string& path) override {
    const auto it = folder_.times.find(Name(path));
    if (it == folder_.times.end()) return std::nullopt;
    return it->second;
  }
  std::optional<int64_t> UtcNow() override { return INT64_C(2000); }

 private:
  static std::string Name(const std::string& path) { return path.substr(path.rfind('/') + 1); }
  Folder& folder_;
};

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
    FolderSources sources(folder);
    const Launch launch{"tarvel now", {"/opt/t/tarvel", "now"}, {}};
    LaunchInsightRun run(sources, launch, "/opt/t/20261215_120000_000");
    const std::string section = run.ChangesSection(text::SummarizeStdIn("")).Text();
    for (const std::string& line : c.expected_first_lines) {
      EXPECT_NE(section.find(line + "\r\n"), std::string::npos) << line << "\n" << section;
    }
    EXPECT_EQ(folder.read.size(), 1u);
  }
}

// This launch's record carries the time it was written, for the next launch to order by.
TEST(LaunchInsight, RecordCarriesItsUtcTime) {
  Folder folder;
  FolderSources sources(folder);
  const Launch launch{"tarvel", {"/opt/t/tarvel"}, {}};
  LaunchInsightRun run(sources, launch, "/opt/t/20261215_120000_000");
  EXPECT_EQ(text::RecordTimeAtStart(run.RecordText(text::SummarizeStdIn(""))), 2000);
}

}  // namespace
