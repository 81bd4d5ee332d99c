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
  bool current = false;  // nothing in the folder changed since the index was last written
  Lines read;        // records read whole, by name
  Lines timed;       // records asked for their time, by name
  int index_parts = 0;  // parts of the index read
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
  std::optional<std::string> ReadFileStart(const std::string& path, size_t max_bytes) override {
    const auto it = folder_.bytes.find(Name(path));
    if (it == folder_.bytes.end()) return std::nullopt;
    return it->second.substr(0, max_bytes);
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
  std::optional<std::string> ReadLaunchIndexPart(const std::string& folder, uint64_t offset, size_t max_bytes) override {
    EXPECT_EQ(folder, "/opt/t/");
    if (!folder_.index) return std::nullopt;
    ++folder_.index_parts;
    return offset >= folder_.index->size() ? std::string() : folder_.index->substr(offset, max_bytes);
  }
  bool LaunchIndexIsCurrent(const std::string&) override { return folder_.current; }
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
  std::optional<std::string> index;  // the index after the run
  bool made_anew = false;            // the run put a whole index in place
};

// A launch named by stamp, whose record is saved; the index is written as the run would.
Outcome RunLaunch(Folder& folder, const std::string& compare_with = "", const std::string& stamp = "20261215_120000_000") {
  IndexedSources sources(folder);
  const Launch launch{"tarvel now", {"/opt/t/tarvel", "now"}, {}};
  LaunchInsightRun run(sources, launch, "/opt/t/" + stamp, {.compare_with = compare_with, .changes = true});
  Outcome outcome{run.ChangesSection(text::SummarizeStdIn("")).Text()};
  EXPECT_EQ(run.IndexPath(), "/opt/t/Tarvel_RUN.index");
  if (const std::optional<IndexWrite> write = run.IndexAfterRecord(true)) {
    EXPECT_EQ(write->line.empty(), !folder.keeps_index);
    if (!write->text.empty()) {
      folder.index = write->text;
      outcome.made_anew = true;
    }
    if (folder.index) *folder.index += write->line;
  }
  folder.current = folder.index.has_value();
  outcome.index = folder.index;
  return outcome;
}

// A launch after the one of kOwn, whose record is in the folder by then.
constexpr const char* kNext = "20261215_120100_000";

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
// made anew, and from the index that one stored; a current index opens only what is compared,
// and only its ends are read.
TEST(LaunchIndexSync, ChangesAreTheSameWithAndWithoutTheIndex) {
  for (const std::string& value : kCompareWith) {
    SCOPED_TRACE("CompareWith=" + value);
    Folder plain = FiveEarlier();
    plain.keeps_index = false;
    Folder folder = FiveEarlier();
    const Outcome first = RunLaunch(folder, value);
    plain.read.clear();
    EXPECT_EQ(first.section, RunLaunch(plain, value).section);
    EXPECT_TRUE(first.made_anew);
    // The five before, then this launch's own line.
    EXPECT_EQ(IndexedNames(first.index),
              (Lines{"20261212_100000_000_RUN.json", "20261213_100000_000_RUN.json", "20261215_100000_000_RUN.json",
                     "20261215_115500_000_RUN.json", "20261215_115900_000_RUN.json", "20261215_115901_000_RUN.json",
                     kOwn}));

    // The next launch: kOwn's record is the newest earlier one now.
    plain.read.clear();
    const std::string expected = RunLaunch(plain, value, kNext).section;
    folder.read.clear();
    folder.timed.clear();
    const Outcome next = RunLaunch(folder, value, kNext);
    EXPECT_EQ(next.section, expected);
    EXPECT_EQ(folder.timed, Lines{});
    EXPECT_EQ(folder.read, plain.read);
    const bool by_ends = value.empty() || value == "first";
    EXPECT_EQ(next.made_anew, !by_ends);
    if (by_ends) {
      EXPECT_LE(folder.index_parts, 4);
    }
    EXPECT_EQ(IndexedNames(next.index).size(), 8u);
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
// does not name is read (only that), and the answer is the one without an index. A folder
// changed since the index was written is listed; one that seems not to have changed is
// listed when what the index's ends name is not there.
TEST(LaunchIndexSync, AStaleIndexIsBroughtUpToDate) {
  const std::string own(kOwn);
  const struct {
    const char* name;
    std::function<void(Folder&)> change;  // done to the folder after its index was stored
    bool folder_changed;                  // the folder's time tells
    Lines read_for_the_index;             // before those the answer reads
  } cases[] = {
      {"the newest record gone",
       [&](Folder& f) {
         f.bytes.erase(own);
         f.times.erase(own);
       },
       true, {}},
      {"the newest record gone within the index's time", [&](Folder& f) {
         f.bytes.erase(own);
         f.times.erase(own);
       },
       false, {kOwn}},
      {"a newer record not indexed",
       [](Folder& f) {
         f.bytes["20261215_120030_000_RUN.json"] = RecordOf("record only", kNow + 30 * kSecond);
         f.times["20261215_120030_000_RUN.json"] = kNow + 30 * kSecond;
       },
       true, {"20261215_120030_000_RUN.json"}},
      {"an older record not indexed",
       [](Folder& f) {
         f.bytes["20261201_000000_000_RUN.json"] = RecordOf("restored", kNow - 30 * 86400 * kSecond);
         f.times["20261201_000000_000_RUN.json"] = kNow - 30 * 86400 * kSecond;
       },
       true, {"20261201_000000_000_RUN.json"}},
      {"every record gone", [](Folder& f) {
         f.bytes.clear();
         f.times.clear();
       },
       true, {}},
      {"a record listed but gone before its time was asked",
       [](Folder& f) { f.bytes["20261215_115940_000_RUN.json"] = "listed, then gone"; }, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder = FiveEarlier();
    RunLaunch(folder);
    c.change(folder);
    folder.current = !c.folder_changed;
    folder.read.clear();
    Folder plain = folder;
    plain.keeps_index = false;
    const Outcome without = RunLaunch(plain, "", kNext);
    const Outcome indexed = RunLaunch(folder, "", kNext);
    EXPECT_EQ(indexed.section, without.section);
    EXPECT_TRUE(indexed.made_anew);
    Lines read = c.read_for_the_index;
    read.insert(read.end(), plain.read.begin(), plain.read.end());
    EXPECT_EQ(folder.read, read);
    Lines names;
    for (const auto& [name, bytes] : folder.bytes) {
      if (folder.times.contains(name)) names.push_back(name);
    }
    names.push_back(std::string(kNext) + "_RUN.json");
    Lines indexed_names = IndexedNames(indexed.index);
    std::sort(indexed_names.begin(), indexed_names.end());
    EXPECT_EQ(indexed_names, names);
  }
}

// Whatever stands under the index's name that is not an index it wrote counts as none, also
// when the folder seems unchanged since: the answer is the same, and a good index is put in
// its place.
TEST(LaunchIndexSync, AHostileIndexIsMadeAnew) {
  Folder reference = FiveEarlier();
  const std::string good = *RunLaunch(reference).index;
  std::string huge = good;
  while (huge.size() <= text::kMaxIndexBytes) huge += huge;
  const std::string body_end = "tarvel-launch-index 1 0000000000037\r\n";
  const std::string cases[] = {
      "",
      std::string("\xff\xfe\0garbage", 10),
      good.substr(0, good.size() - 5),                                // cut
      "tarvel-launch-index 9 0000000000037\r\n",                        // another version
      good + "R\t../etc_RUN.json\tx\t1\t\t\t\tx\r\n",                    // a path
      huge,
      body_end + std::string(kIndexTailBytes + 1, 'x'),               // too much appended
      // Well-formed, but the oldest record is named the newest of all.
      body_end + "R\t20261212_100000_000_RUN.json\toldest\t" + std::to_string(kNow + kSecond) + "\t\t\t\t\r\n",
      // Well-formed, and names none of the records.
      body_end + "R\t20200101_000000_000_RUN.json\tx\t" + std::to_string(kNow + kSecond) + "\t\t\t\t\r\n",
  };
  Folder plain = FiveEarlier();
  plain.keeps_index = false;
  const std::string without = RunLaunch(plain, "", kNext).section;
  for (const bool current : {false, true}) {
    for (const std::string& index : cases) {
      SCOPED_TRACE(index.substr(0, 60) + (current ? " (folder unchanged)" : ""));
      Folder folder = FiveEarlier();
      folder.index = index;
      folder.current = current;
      const Outcome outcome = RunLaunch(folder, "", kNext);
      EXPECT_EQ(outcome.section, without);
      EXPECT_TRUE(outcome.made_anew);
      EXPECT_EQ(IndexedNames(outcome.index).size(), 8u);
    }
  }
}

// A current index naming a record since replaced under its name (its own time says
// otherwise): this launch goes by every record's own time, and the index is made anew.
TEST(LaunchIndexSync, ARecordReplacedUnderItsNameIsNotTakenOnTheIndexWord) {
  Folder folder = FiveEarlier();
  RunLaunch(folder);
  // The newest by the index is now a record of a day ago.
  folder.bytes[kOwn] = RecordOf("replaced", kNow - 86400 * kSecond);
  folder.times[kOwn] = kNow - 86400 * kSecond;
  Folder plain = folder;
  plain.keeps_index = false;
  const Outcome without = RunLaunch(plain, "", kNext);
  const Outcome indexed = RunLaunch(folder, "", kNext);
  EXPECT_EQ(indexed.section, without.section);
  EXPECT_NE(indexed.section.find("Compared with: 20261215_115500_000_RUN.json"), std::string::npos) << indexed.section;
  const auto entries = text::ReadLaunchIndex(*indexed.index);
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), 8u);
  for (const auto& entry : *entries) {
    if (entry.file_name == kOwn) {
      EXPECT_EQ(entry.written_ns, kNow - 86400 * kSecond);
    }
  }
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
