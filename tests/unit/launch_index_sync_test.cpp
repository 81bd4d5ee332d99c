// Changes found through the folder's launch index: the same answer as from every record's own
// time, with the index fresh, missing, stale, hostile or naming a record since replaced.
#include "report/launch_index_sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "report/launch_insight.h"
#include "text/launch_index.h"
#include "text/launch_record.h"

namespace {

using Lines = std::vector<std::string>;

constexpr int64_t kSecond = INT64_C(1000000000);
constexpr int64_t kNow = INT64_C(1797364800) * kSecond;
constexpr const char* kOwn = "20261215_120000_000_RUN.json";

struct Folder {
  std::map<std::string, std::string> bytes;  // name: content
  std::map<std::string, int64_t> times;      // name: the time RecordTime gives
  std::optional<std::string> index;          // the index file's bytes
  bool keeps_index = true;
  Lines read;        // records read whole, by name
  Lines timed;       // records asked for their time, by name
};

class IndexedSources final : public ReportSources {
 public:
  explicit IndexedSources(Folder& folder) : folder_(folder) {}
  bool ReadStdIn(const TextAppend&) override { return true; }
  Lines RecordNames(const std::string&) override {
    Lines names;
    for (const auto& [name, bytes] : folder_.bytes) names.push_back(name);
    return names;
  }
  std::optional<std::string> ReadFile(const std::string& path) override {
    const std::string name = Name(path);
    folder_.read.push_back(name);
    const auto it = folder_.bytes.find(name);
    if (it == folder_.bytes.end()) return std::nullopt;
    return it->second;
  }
  std::optional<int64_t> RecordTime(const std::string& path) override {
    folder_.timed.push_back(Name(path));
    const auto it = folder_.times.find(Name(path));
    if (it == folder_.times.end()) return std::nullopt;
    return it->second;
  }
  bool KeepsLaunchIndex() override { return folder_.keeps_index; }
  std::optional<std::string> ReadLaunchIndex(const std::string& folder) override {
    EXPECT_EQ(folder, "/opt/t/");
    return folder_.index;
  }
  std::optional<int64_t> UtcNow() override { return kNow; }

 private:
  static std::string Name(const std::string& path) { return path.substr(path.rfind('/') + 1); }
  Folder& folder_;
};

std::string RecordOf(const std::string& param, std::optional<int64_t> written,
                     std::optional<text::LaunchOrigin> origin = std::nullopt) {
  text::LaunchRecord record;
  record.written_utc = written;
  record.origin = std::move(origin);
  record.stamp = param;
  record.command_line = "tarvel " + param;
  record.params = {"/opt/t/tarvel", param};
  record.environment = {"GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/" + param + ".desktop"};
  return text::WriteLaunchRecord(record);
}

// Five earlier records (one of an older version, without its time; two that can't be read),
// and this launch's own name, which is never compared with.
Folder FiveEarlier() {
  Folder folder;
  const auto add = [&folder](const std::string& name, std::string bytes, int64_t time) {
    folder.bytes[name] = std::move(bytes);
    folder.times[name] = time;
  };
  add("20261212_100000_000_RUN.json", RecordOf("oldest", kNow - 3 * 86400 * kSecond, text::LaunchOrigin{"/usr/sbin/cron", ""}),
      kNow - 3 * 86400 * kSecond);
  add("20261213_100000_000_RUN.json", RecordOf("older version", std::nullopt), kNow - 2 * 86400 * kSecond);
  add("20261215_100000_000_RUN.json", RecordOf("middle", kNow - 2 * 3600 * kSecond, text::LaunchOrigin{"/usr/bin/bash", "/dev/pts/1"}),
      kNow - 2 * 3600 * kSecond);
  add("20261215_115500_000_RUN.json", RecordOf("newest", kNow - 5 * 60 * kSecond, text::LaunchOrigin{"", "/dev/pts/2"}),
      kNow - 5 * 60 * kSecond);
  add("20261215_115900_000_RUN.json", "not json", kNow - 60 * kSecond);
  add("20261215_115901_000_RUN.json", "{\"format\":\"another\"}", kNow - 59 * kSecond);
  add(kOwn, RecordOf("own", kNow), kNow);
  return folder;
}

struct Outcome {
  std::string section;
  std::optional<std::string> index;  // what the run stores afterwards
};

Outcome RunLaunch(Folder& folder, const std::string& compare_with = "") {
  IndexedSources sources(folder);
  const Launch launch{"tarvel now", {"/opt/t/tarvel", "now"}, {}};
  LaunchInsightRun run(sources, launch, "/opt/t/20261215_120000_000", {.compare_with = compare_with});
  Outcome outcome{run.ChangesSection(text::SummarizeStdIn("")).Text(), run.IndexAfterRecord(true)};
  EXPECT_EQ(run.IndexPath(), "/opt/t/Tarvel_RUN.index");
  return outcome;
}

Lines IndexedNames(const std::optional<std::string>& index) {
  Lines names;
  if (!index) return names;
  const auto entries = text::ReadLaunchIndex(*index);
  EXPECT_TRUE(entries) << *index;
  if (entries) {
    for (const auto& entry : *entries) names.push_back(entry.file_name);
  }
  return names;
}

const Lines kCompareWith = {"", "first", "20261215_100000_000", "20261213_100000_000", "20261215_115900_000",
                            "20261201_000000_000"};

// Every CompareWith value gives the same section from every record's own time, from an index
// made anew, and from the index that one stored; a fresh index opens only what is compared.
TEST(LaunchIndexSync, ChangesAreTheSameWithAndWithoutTheIndex) {
  for (const std::string& value : kCompareWith) {
    SCOPED_TRACE("CompareWith=" + value);
    Folder plain = FiveEarlier();
    plain.keeps_index = false;
    const Outcome without = RunLaunch(plain, value);
    EXPECT_FALSE(without.index);

    Folder folder = FiveEarlier();
    const Outcome rebuilt = RunLaunch(folder, value);
    EXPECT_EQ(rebuilt.section, without.section);
    ASSERT_TRUE(rebuilt.index);
    EXPECT_EQ(IndexedNames(rebuilt.index),
              (Lines{kOwn, "20261215_115901_000_RUN.json", "20261215_115900_000_RUN.json", "20261215_115500_000_RUN.json",
                     "20261215_100000_000_RUN.json", "20261213_100000_000_RUN.json", "20261212_100000_000_RUN.json"}));

    folder.index = rebuilt.index;
    folder.read.clear();
    folder.timed.clear();
    const Outcome indexed = RunLaunch(folder, value);
    EXPECT_EQ(indexed.section, without.section);
    EXPECT_EQ(folder.timed, Lines{});
    EXPECT_EQ(folder.read.size(), plain.read.size());
    // This launch's record is its newest entry, as before.
    EXPECT_EQ(indexed.index, rebuilt.index);
  }
}

TEST(LaunchIndexSync, EntriesHoldWhatTheJournalShows) {
  Folder folder = FiveEarlier();
  const auto entries = text::ReadLaunchIndex(*RunLaunch(folder).index);
  ASSERT_TRUE(entries);
  const auto middle = std::find_if(entries->begin(), entries->end(),
                                   [](const auto& entry) { return entry.stamp == "middle"; });
  ASSERT_NE(middle, entries->end());
  EXPECT_EQ(*middle, (text::LaunchIndexEntry{.file_name = "20261215_100000_000_RUN.json",
                                             .stamp = "middle",
                                             .written_ns = kNow - 2 * 3600 * kSecond,
                                             .parent_program = "/usr/bin/bash",
                                             .terminal = "/dev/pts/1",
                                             .desktop_entry = "/usr/share/applications/middle.desktop",
                                             .command = "tarvel middle"}));
  EXPECT_EQ(std::count_if(entries->begin(), entries->end(), [](const auto& entry) { return !entry.readable; }), 2);
}

// An index that no longer matches the folder: what it names that is gone is dropped, what it
// does not name is read (only that), and the answer is the one without an index.
TEST(LaunchIndexSync, AStaleIndexIsBroughtUpToDate) {
  const struct {
    const char* name;
    std::function<void(Folder&)> change;  // done to the folder after its index was stored
    Lines read_for_the_index;
  } cases[] = {
      {"the newest record gone",
       [](Folder& f) {
         f.bytes.erase("20261215_115500_000_RUN.json");
         f.times.erase("20261215_115500_000_RUN.json");
       },
       {}},
      {"a newer record not indexed",
       [](Folder& f) {
         f.bytes["20261215_115930_000_RUN.json"] = RecordOf("record only", kNow - 30 * kSecond);
         f.times["20261215_115930_000_RUN.json"] = kNow - 30 * kSecond;
       },
       {"20261215_115930_000_RUN.json"}},
      {"every record gone", [](Folder& f) {
         f.bytes = {{kOwn, "x"}};
         f.times = {{kOwn, kNow}};
       },
       {}},
      {"a record listed but gone before its time was asked",
       [](Folder& f) { f.bytes["20261215_115940_000_RUN.json"] = "listed, then gone"; }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder = FiveEarlier();
    folder.index = RunLaunch(folder).index;
    c.change(folder);
    folder.read.clear();
    Folder plain = folder;
    plain.keeps_index = false;
    const Outcome without = RunLaunch(plain);
    const Outcome indexed = RunLaunch(folder);
    EXPECT_EQ(indexed.section, without.section);
    // Read for the index, then the one compared with.
    Lines read = c.read_for_the_index;
    read.insert(read.end(), plain.read.begin(), plain.read.end());
    EXPECT_EQ(folder.read, read);
    Lines names;
    for (const auto& [name, bytes] : folder.bytes) {
      if (folder.times.contains(name)) names.push_back(name);
    }
    Lines indexed_names = IndexedNames(indexed.index);
    std::sort(indexed_names.begin(), indexed_names.end());
    EXPECT_EQ(indexed_names, names);
  }
}

// Whatever stands under the index's name that is not an index it wrote counts as none: the
// answer is the same, and a good index is stored in its place.
TEST(LaunchIndexSync, AHostileIndexIsMadeAnew) {
  Folder reference = FiveEarlier();
  const std::string good = *RunLaunch(reference).index;
  std::string huge = good;
  while (huge.size() <= text::kMaxIndexBytes) huge += huge;
  const std::string cases[] = {
      "",
      "\xff\xfe\0garbage",
      good.substr(0, good.size() - 5),                                // cut
      "tarvel-launch-index 9\n",                                      // another version
      good + "R\t../etc_RUN.json\tx\t1\t\t\t\tx\n",                    // a path
      good + "R\t20261215_115500_000_RUN.json\tx\t1\t\t\t\tx\n",       // a name twice
      huge,
      // A well-formed index that puts the oldest record last of all in time.
      "tarvel-launch-index 1\nR\t20261212_100000_000_RUN.json\toldest\t" + std::to_string(kNow + kSecond) + "\t\t\t\t\n",
  };
  Folder plain = FiveEarlier();
  plain.keeps_index = false;
  const std::string without = RunLaunch(plain).section;
  for (const std::string& index : cases) {
    SCOPED_TRACE(index.substr(0, 60));
    Folder folder = FiveEarlier();
    folder.index = index;
    const Outcome outcome = RunLaunch(folder);
    EXPECT_EQ(outcome.section, without);
    ASSERT_TRUE(outcome.index);
    EXPECT_EQ(IndexedNames(outcome.index).size(), 7u);
  }
}

// A new enough index naming a record that is since replaced under its name (its own time says
// otherwise): this launch goes by every record's own time, and the index is made anew.
TEST(LaunchIndexSync, ARecordReplacedUnderItsNameIsNotTakenOnTheIndexWord) {
  Folder folder = FiveEarlier();
  folder.index = RunLaunch(folder).index;
  // The newest by the index is now a record of a day ago.
  folder.bytes["20261215_115500_000_RUN.json"] = RecordOf("replaced", kNow - 86400 * kSecond);
  folder.times["20261215_115500_000_RUN.json"] = kNow - 86400 * kSecond;
  Folder plain = folder;
  plain.keeps_index = false;
  const Outcome without = RunLaunch(plain);
  const Outcome indexed = RunLaunch(folder);
  EXPECT_EQ(indexed.section, without.section);
  EXPECT_NE(indexed.section.find("Compared with: 20261215_100000_000_RUN.json"), std::string::npos) << indexed.section;
  EXPECT_EQ(IndexedNames(indexed.index).size(), 7u);
}

// The sync reads no more than its bound of new records in one launch: the rest wait, listed
// with their times, for the launches after.
TEST(LaunchIndexSync, ManyNewRecordsAreTakenInOverSeveralLaunches) {
  Folder folder;
  const std::string big(1 << 20, ' ');
  const size_t count = kIndexSyncBytes / big.size() + 10;
  for (size_t i = 0; i < count; ++i) {
    const std::string name = "2026121" + std::to_string(i % 10) + "_" + std::to_string(100000 + i) + "_000_RUN.json";
    folder.bytes[name] = RecordOf(std::to_string(i), kNow - kSecond * static_cast<int64_t>(i + 1)) + big;
    folder.times[name] = kNow - kSecond * static_cast<int64_t>(i + 1);
  }
  IndexedSources sources(folder);
  const LaunchIndexState state = SyncLaunchIndex(sources, "/opt/t/", kOwn);
  EXPECT_TRUE(state.changed);
  EXPECT_EQ(state.entries.size() + state.unindexed.size(), count);
  EXPECT_LE(state.entries.size(), kIndexSyncBytes / big.size() + 1);
  EXPECT_GE(state.unindexed.size(), 9u);
  EXPECT_EQ(folder.read.size(), state.entries.size());
}

}  // namespace
