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
  std::vector<std::string> read;             // paths read whole, in order
  int64_t now = 2000;                        // UTC now
  std::optional<std::string> refusal;        // why the folder takes no new file
  std::vector<std::string> probed;           // folders asked whether they take a new file
};

std::string RecordOf(const std::string& param, std::optional<text::LaunchOrigin> origin = std::nullopt) {
  text::LaunchRecord record;
  record.command_line = "tarvel " + param;
  record.params = {"/opt/t/tarvel", param};
  record.origin = std::move(origin);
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
    folder_.read.push_back(path);
    return folder_.bytes.at(name);
  }
  std::optional<int64_t> RecordTime(const std::string& path) override {
    const auto it = folder_.times.find(Name(path));
    if (it == folder_.times.end()) return std::nullopt;
    return it->second;
  }
  std::optional<int64_t> UtcNow() override { return folder_.now; }
  std::vector<std::string> ContextLines() override { return {"Umask: 0022"}; }
  std::optional<std::string> NewFileRefusal(const std::string& path) override {
    folder_.probed.push_back(path);
    return folder_.refusal;
  }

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
       {"Compared with: 20261215_230000_000_RUN.json, 0 s earlier", "~Param 1: late -> now"}},
      {"written last though named earlier (the clock went back)",
       {{"20261215_230000_000_RUN.json", 900}, {"20261215_090000_000_RUN.json", 1000}},
       {"Compared with: 20261215_090000_000_RUN.json, 0 s earlier", "~Param 1: early -> now"}},
      {"a record written after this launch began still counts",
       {{"20261215_230000_000_RUN.json", 3000}, {"20261215_090000_000_RUN.json", 1000}},
       {"Compared with: 20261215_230000_000_RUN.json, 0 s later", "~Param 1: late -> now"}},
      {"a name that vanished is passed over",
       {{"20261215_090000_000_RUN.json", 1000}},
       {"Compared with: 20261215_090000_000_RUN.json, 0 s earlier", "~Param 1: early -> now"}},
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

constexpr int64_t kSecond = INT64_C(1000000000);
constexpr int64_t kNow = INT64_C(1797364800) * kSecond;

// Three earlier records, each telling where it came from, and this launch's own name.
Folder ThreeEarlier() {
  Folder folder;
  folder.now = kNow;
  folder.bytes = {
      {"20261212_100000_000_RUN.json", RecordOf("oldest", text::LaunchOrigin{"/usr/sbin/cron", ""})},
      {"20261215_100000_000_RUN.json", RecordOf("middle", text::LaunchOrigin{"/usr/bin/bash", "/dev/pts/1"})},
      {"20261215_115500_000_RUN.json", RecordOf("newest", text::LaunchOrigin{"", "/dev/pts/2"})},
      {"20261215_120000_000_RUN.json", RecordOf("own")}};
  folder.times = {{"20261212_100000_000_RUN.json", kNow - 3 * 86400 * kSecond},
                  {"20261215_100000_000_RUN.json", kNow - 2 * 3600 * kSecond},
                  {"20261215_115500_000_RUN.json", kNow - 5 * 60 * kSecond},
                  {"20261215_120000_000_RUN.json", kNow}};
  return folder;
}

std::string FirstLine(const std::string& section) {
  const size_t begin = section.find("\r\n") + 2;
  return section.substr(begin, section.find("\r\n", begin) - begin);
}

// [Report] CompareWith chooses the record: the newest earlier one, the oldest kept, or one by
// its stamp or file name. The value is a name in the folder, never a path: anything that could
// reach elsewhere is not found, and nothing is read then.
TEST(LaunchInsight, CompareWithChoosesTheRecord) {
  const std::string newest =
      "Compared with: 20261215_115500_000_RUN.json, 5 min earlier, from an unknown program on /dev/pts/2";
  const std::string oldest = "Compared with: 20261212_100000_000_RUN.json, 3 days earlier, from cron, no terminal";
  const std::string middle = "Compared with: 20261215_100000_000_RUN.json, 2 h earlier, from bash on /dev/pts/1";
  const std::string long_value(2047, '2');
  const struct {
    const char* name;
    std::string value;
    std::string first_line;
    std::string read;  // the one record read, if any
  } cases[] = {
      {"empty or absent: the newest earlier", "", newest, "20261215_115500_000_RUN.json"},
      {"first: the oldest kept", "first", oldest, "20261212_100000_000_RUN.json"},
      {"first in any case", "FIRST", oldest, "20261212_100000_000_RUN.json"},
      {"a stamp", "20261215_100000_000", middle, "20261215_100000_000_RUN.json"},
      {"a record's file name", "20261215_100000_000_RUN.json", middle, "20261215_100000_000_RUN.json"},
      {"a stamp with no record", "20261215_184641_679", "Compared with: none (20261215_184641_679 not found)", ""},
      {"this launch's own stamp", "20261215_120000_000", "Compared with: none (20261215_120000_000 not found)", ""},
      {"another file of a record's stamp", "20261215_100000_000_LOG.txt",
       "Compared with: none (20261215_100000_000_LOG.txt not found)", ""},
      {"a path up and back", "../t/20261215_100000_000_RUN.json",
       "Compared with: none (../t/20261215_100000_000_RUN.json not found)", ""},
      {"an absolute path to a record there", "/opt/t/20261215_100000_000_RUN.json",
       "Compared with: none (/opt/t/20261215_100000_000_RUN.json not found)", ""},
      {"a Windows separator", "t\\20261215_100000_000", "Compared with: none (t\\20261215_100000_000 not found)", ""},
      {"a drive-relative name", "C:20261215_100000_000", "Compared with: none (C:20261215_100000_000 not found)", ""},
      {"dots alone", "..", "Compared with: none (.. not found)", ""},
      {"as long as a value gets", long_value, "Compared with: none (" + long_value + " not found)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder = ThreeEarlier();
    FolderSources sources(folder);
    const Launch launch{"tarvel now", {"/opt/t/tarvel", "now"}, {}};
    LaunchInsightRun run(sources, launch, "/opt/t/20261215_120000_000", {.compare_with = c.value});
    const std::string section = run.ChangesSection(text::SummarizeStdIn("")).Text();
    EXPECT_EQ(FirstLine(section), c.first_line) << section;
    EXPECT_EQ(folder.read, c.read.empty() ? Lines{} : Lines{"/opt/t/" + c.read});
  }
}

// A record that can't be read: the oldest is passed over like the newest would be; one
// asked for by name is named, and nothing else is compared with.
TEST(LaunchInsight, CompareWithAndUnreadableRecords) {
  const struct {
    const char* name;
    std::string value;
    Lines first_lines;
  } cases[] = {
      {"first passes over an unreadable oldest", "first",
       {"Compared with: 20261212_100000_000_RUN.json, 3 days earlier, from cron, no terminal",
        "Skipped: 20261201_000000_000_RUN.json (not a readable launch record)"}},
      {"a stamp naming it", "20261201_000000_000",
       {"Compared with: none (20261201_000000_000_RUN.json is not a readable launch record)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder = ThreeEarlier();
    folder.bytes["20261201_000000_000_RUN.json"] = "not json";
    folder.times["20261201_000000_000_RUN.json"] = kNow - 14 * 86400 * kSecond;
    FolderSources sources(folder);
    const Launch launch{"tarvel now", {"/opt/t/tarvel", "now"}, {}};
    LaunchInsightRun run(sources, launch, "/opt/t/20261215_120000_000", {.compare_with = c.value});
    const std::string section = run.ChangesSection(text::SummarizeStdIn("")).Text();
    for (const std::string& line : c.first_lines) {
      EXPECT_NE(section.find("\r\n" + line + "\r\n"), std::string::npos) << line << "\n" << section;
    }
  }
}

// The context ends with the settings file and the output folder, and says which of the run's
// files the folder will not take, asking the folder only when there are files to write.
TEST(LaunchInsight, ContextTellsTheSettingsTheFolderAndWhatCannotBeKept) {
  const struct {
    const char* name;
    std::string settings;
    std::string folder;  // the output folder, when not the prefix's
    std::string prefix;
    std::vector<SideFile> files;
    std::optional<std::string> refusal;
    Lines added;  // after what the launcher set up
    Lines probed;
  } cases[] = {
      {"settings beside the program", "/opt/t/Tarvel.ini", "", "/opt/t/20261215_120000_000", {SideFile::kRecord}, {},
       {"Settings: /opt/t/Tarvel.ini", "Output folder: /opt/t/"}, {"/opt/t/"}},
      {"the user's settings", "/home/me/.config/tarvel/Tarvel.ini", "/home/me/.local/state/tarvel/",
       "/home/me/.local/state/tarvel/20261215_120000_000", {}, {},
       {"Settings: /home/me/.config/tarvel/Tarvel.ini", "Output folder: /home/me/.local/state/tarvel/"}, {}},
      {"no settings file, no folder", "", "", "", {}, "Read-only file system",
       {"Settings: none", "Output folder: none"}, {}},
      {"files asked for with no folder", "/opt/t/Tarvel.ini", "", "", {SideFile::kRecord}, {},
       {"Settings: /opt/t/Tarvel.ini", "Output folder: none", "Record: not kept: no output folder"}, {}},
      // A state folder that can't be made gives no prefix, yet names the folder and why.
      {"a folder under a file", "/home/me/.config/tarvel/Tarvel.ini", "/home/me/file/state/tarvel/", "",
       {SideFile::kRecord}, "Not a directory",
       {"Settings: /home/me/.config/tarvel/Tarvel.ini", "Output folder: /home/me/file/state/tarvel/",
        "Record: not kept: /home/me/file/state/tarvel/: Not a directory"},
       {"/home/me/file/state/tarvel/"}},
      {"a folder without a free name", "/opt/t/Tarvel.ini", "/opt/t/", "", {SideFile::kLog}, {},
       {"Settings: /opt/t/Tarvel.ini", "Output folder: /opt/t/",
        "File _LOG.txt: not kept: /opt/t/: no name left free for this launch's files"},
       {"/opt/t/"}},
      {"a folder that takes no file", "/usr/bin/Tarvel.ini", "", "/usr/bin/20261215_120000_000",
       {SideFile::kParams, SideFile::kLog, SideFile::kContext, SideFile::kRecord}, "Read-only file system",
       {"Settings: /usr/bin/Tarvel.ini", "Output folder: /usr/bin/",
        "File _PAR.txt: not kept: /usr/bin/: Read-only file system",
        "File _LOG.txt: not kept: /usr/bin/: Read-only file system",
        "File _CTX.txt: not kept: /usr/bin/: Read-only file system",
        "Record: not kept: /usr/bin/: Read-only file system"},
       {"/usr/bin/"}},
      {"a folder that takes no file, with none to write", "/usr/bin/Tarvel.ini", "", "/usr/bin/20261215_120000_000", {},
       "Read-only file system", {"Settings: /usr/bin/Tarvel.ini", "Output folder: /usr/bin/"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    folder.refusal = c.refusal;
    FolderSources sources(folder);
    const Launch launch{"tarvel", {"/opt/t/tarvel"}, {}};
    LaunchInsightRun run(sources, launch, c.prefix,
                         {.settings_file = c.settings, .output_folder = c.folder, .files = c.files});
    Lines expected{"Umask: 0022"};
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    std::string text;
    for (const std::string& line : expected) text += line + "\r\n";
    const ReportSection section = run.ContextSection();
    EXPECT_EQ(section.Text(), "* Context:\r\n" + text);
    EXPECT_EQ(section.FileText(), text);
    // The record holds the same lines, the folder asked once.
    EXPECT_EQ(text::ReadLaunchRecord(run.RecordText(text::SummarizeStdIn("")))->context, expected);
    EXPECT_EQ(folder.probed, c.probed);
  }
}

}  // namespace
