/*
 * Checks the journal of past launches from the model up to the controller, against a folder held
 * in memory. Records are built as structs, written out as real record bytes and handed over
 * through FakeFolder, which logs what is listed and read, so the tests can pin the cost of showing
 * a row as well as its words. The model tests call Load, then Showing or FilterStep, because
 * listing alone opens just this launch's own record. The controller tests go through Open, Pick,
 * SetFilter and Step, and look at the status line, the pane and the calls that reach Host.
 */
#include "view/journal_controller.h"
#include "view/journal_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "text/launch_changes.h"
#include "text/launch_index.h"
#include "text/launch_record.h"

namespace {

using text::LaunchRecord;
using view::JournalColumn;
using Names = std::vector<std::string>;

constexpr int64_t kMinute = INT64_C(60'000'000'000);
constexpr int64_t kStart = INT64_C(1797315303'000'000'000);  // 2026-12-15 06:15:03 UTC

// A launch from a terminal at minute; change turns it into another kind of launch.
LaunchRecord Launch(int minute, const std::function<void(LaunchRecord&)>& change = {}) {
  LaunchRecord record;
  char stamp[32];
  // The stamp and written_utc must move together, since the tests read the first as the row's time
  // and the second as "4 min earlier". Minute 4 gives 20261215_061903_042 and kStart plus 240
  // seconds. A minute above 44 would no longer make a valid clock time.
  std::snprintf(stamp, sizeof stamp, "20261215_06%02d03_042", 15 + minute);
  record.stamp = stamp;
  record.written_utc = kStart + minute * kMinute;
  record.origin = text::LaunchOrigin{.parent_program = "/usr/bin/bash", .terminal = "/dev/pts/1"};
  record.command_line = "tarvel build.txt";
  record.params = {"/opt/t/tarvel", "build.txt"};
  // PATH is a list by the system's own separator.
  record.environment = {"HOME=/home/u", "LANG=C.UTF-8", std::string("PATH=/home/u/.local/bin") + text::kListSeparator + "/usr/bin",
                        "MYAPP_CONFIG=/home/u/.myapp"};
  // FromMenu and FromCron overwrite these lines by position: 0 directory, 1 umask, 2 parent, 3
  // session, 4 handle 0. A line added or moved here has to be followed there.
  record.context = {"Directory: /home/u/work", "Umask: 0022", "Parent: pid 100, /usr/bin/bash",
                    "Session: session 90, process group 100, terminal /dev/pts/1", "Handle 0: terminal /dev/pts/1"};
  record.stdin_summary = text::SummarizeStdIn("");
  // Runs last, so a change sees the finished terminal launch and may replace or extend any of it.
  // An empty function leaves the launch as it is.
  if (change) change(record);
  return record;
}

// Sets the parent and terminal twice, in origin and in the context lines, because a record carries
// both and they have to agree. The umask line stays that of the terminal launch.
void FromMenu(LaunchRecord& r) {
  r.origin = text::LaunchOrigin{.parent_program = "/usr/bin/gnome-shell", .terminal = ""};
  r.environment = {"HOME=/home/u", "LANG=C.UTF-8", "PATH=/usr/bin",
                   "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/tarvel.desktop", "GIO_LAUNCHED_DESKTOP_FILE_PID=4242"};
  r.context[0] = "Directory: /home/u";
  r.context[2] = "Parent: pid 1500, /usr/bin/gnome-shell";
  r.context[3] = "Session: session 1500, process group 1500, terminal none";
  r.context[4] = "Handle 0: device /dev/null";
}

void FromCron(LaunchRecord& r) {
  r.origin = text::LaunchOrigin{.parent_program = "/usr/sbin/cron", .terminal = ""};
  r.command_line = "tarvel nightly";
  r.params = {"/opt/t/tarvel", "nightly"};
  r.environment = {"HOME=/home/u", "PATH=/usr/bin:/bin", "SHELL=/bin/sh"};
  r.context[0] = "Directory: /home/u";
  r.context[1] = "Umask: 0027";
  r.context[2] = "Parent: pid 2211, /usr/sbin/cron";
  r.context[3] = "Session: session 2211, process group 2211, terminal none";
  r.context[4] = "Handle 0: device /dev/null";
}

// Depends on the stamp alone, so NameOf(Launch(2)) names the cron record too, and tests can look a
// row up without repeating the change that made it.
std::string NameOf(const LaunchRecord& record) { return record.stamp + "_RUN.json"; }

// One output folder: the records by name, what was read, and what was kept as a baseline.
class FakeFolder final : public view::JournalSource {
 public:
  // Stores the written form, not the struct, so whatever reads it has to parse it as it would a
  // file. A second record with the same stamp replaces the first.
  void Add(const LaunchRecord& record) { files[NameOf(record)] = text::WriteLaunchRecord(record); }

  Names RecordNames() override {
    ++listings;
    Names names;
    // The map gives names oldest first. Reversing the first half of six turns minutes -4, 0, 1, 2,
    // 3, 4 into 1, 0, -4, 2, 3, 4, which is neither ascending nor descending, so a model that
    // relied on the listing's order would fail.
    for (const auto& [name, bytes] : files) names.push_back(name);
    // The folder lists in no order of its own.
    std::reverse(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(names.size() / 2));
    return names;
  }
  std::optional<std::string> ReadRecord(const std::string& name) override {
    // Logged before the lookup, so an attempt to read a record that is gone counts as a read too.
    reads.push_back(name);
    const auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> ReadIndex() override { return index; }
  std::string OwnRecordName() override { return own; }
  std::string CompareWith() override { return compare_with; }
  bool KeepBaseline(const std::string& name) override {
    // A refused store leaves compare_with as it was, which lets a test tell a failed KeepPicked
    // from one that took effect.
    if (!settings_writable) return false;
    compare_with = name;
    return true;
  }

  std::map<std::string, std::string> files;
  std::optional<std::string> index;
  std::string own;
  std::string compare_with;
  bool settings_writable = true;
  Names reads;
  int listings = 0;
};

Names Times(const view::JournalModel& model) {
  Names out;
  for (size_t row = 0; row < model.Count(); ++row) out.push_back(model.Cell(row, JournalColumn::kTime));
  return out;
}

// A folder of a terminal launch at minute 0, a menu launch at 1, cron at 2, another terminal
// launch at 3 and this launch (a menu's) at 4; a file under a record's name that is none.
FakeFolder FiveLaunches() {
  FakeFolder folder;
  folder.Add(Launch(0));
  folder.Add(Launch(1, FromMenu));
  folder.Add(Launch(2, FromCron));
  // Parameters and command line are separate fields of the record, so the argument is added to
  // both. Otherwise the row's command and its differences would tell different stories.
  folder.Add(Launch(3, [](LaunchRecord& r) { r.params.push_back("--verbose"); r.command_line += " --verbose"; }));
  folder.Add(Launch(4, FromMenu));
  // Valid JSON with a record's name but another format: it gets a row, and can't be read as a
  // launch. Its stamp is the oldest, so it comes last, as row 5.
  folder.files["20261215_061103_000_RUN.json"] = "{\"format\":\"another program's\"}";
  folder.own = NameOf(Launch(4));
  return folder;
}

TEST(JournalModel, ListsNewestFirstAndReadsOnlyTheRowsShown) {
  FakeFolder folder = FiveLaunches();
  view::JournalModel model;
  model.Load(folder);
  EXPECT_EQ(folder.listings, 1);
  // Only the launch shown is read to list: every row's words wait until it is on screen.
  EXPECT_EQ(folder.reads, Names{folder.own});
  ASSERT_EQ(model.Count(), 6u);
  EXPECT_EQ(Times(model), (Names{"2026-12-15 06:19:03.042", "2026-12-15 06:18:03.042", "2026-12-15 06:17:03.042",
                                 "2026-12-15 06:16:03.042", "2026-12-15 06:15:03.042", "2026-12-15 06:11:03.000"}));
  // The index is absent here, so the row's origin is unknown until its record is read, and the
  // cell stays empty instead of causing a read.
  EXPECT_EQ(model.Cell(2, JournalColumn::kFrom), "");

  model.Showing(0, 3);
  EXPECT_EQ(folder.reads.size(), 3u);  // the two rows below the launch shown
  struct Row {
    const char* from;
    const char* command;
    const char* difference;
  };
  model.Showing(0, 6);
  // Differences are against this launch, at most three of them named and the rest counted. The
  // cron row has four: Param 1, the variables, Umask and Parent. Its five variables are LANG,
  // PATH, SHELL and the two GIO ones, counted together as one item. The other menu launch differs
  // in nothing but its time, which doesn't count, so it says "same".
  const Row expected[] = {
      {"gnome-shell, no terminal, entry tarvel.desktop", "tarvel build.txt", "this launch"},
      {"bash on /dev/pts/1", "tarvel build.txt --verbose", "Param 2, Directory, Terminal and 3 more"},
      {"cron, no terminal", "tarvel nightly", "Param 1, 5 variables, Umask and 1 more"},
      {"gnome-shell, no terminal, entry tarvel.desktop", "tarvel build.txt", "same"},
      {"bash on /dev/pts/1", "tarvel build.txt", "Directory, Terminal, Handle 0 and 2 more"},
      {"", "(not a readable launch record)", ""},
  };
  for (size_t row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(model.Cell(row, JournalColumn::kFrom), expected[row].from);
    EXPECT_EQ(model.Cell(row, JournalColumn::kCommand), expected[row].command);
    EXPECT_EQ(model.Cell(row, JournalColumn::kDifference), expected[row].difference);
  }
  // Rows shown again are not read again.
  const size_t reads = folder.reads.size();
  model.Showing(0, 6);
  EXPECT_EQ(folder.reads.size(), reads);
  // The baseline by default: the newest record other than this launch's.
  EXPECT_EQ(model.Baseline(), NameOf(Launch(3)));
}

// An index entry supplies a row's origin and command, but not its differences, which still need
// the record itself. The index here covers minutes 0 to 2 and the unreadable file; minutes 3 and 4
// are left out, as if written after it.
TEST(JournalModel, AnIndexThatStillNamesTheRecordsListsWithoutOpeningThem) {
  FakeFolder folder = FiveLaunches();
  std::vector<text::LaunchIndexEntry> entries;
  for (int minute = 0; minute < 3; ++minute) {
    const LaunchRecord record = minute == 1 ? Launch(1, FromMenu) : minute == 2 ? Launch(2, FromCron) : Launch(0);
    entries.push_back(text::IndexEntryOf(NameOf(record), record, *record.written_utc));
  }
  // Marks the file as already found unreadable. That is why the first case lists five rows, while
  // the case without a usable index lists six: there the file has yet to be opened.
  entries.push_back(text::UnreadableEntry("20261215_061103_000_RUN.json", kStart - 4 * kMinute));
  folder.index = text::WriteLaunchIndex(entries);

  struct Case {
    const char* name;
    std::function<void(FakeFolder&)> change;
    Names times;
    Names read_to_show;  // besides the launch shown: only the rows shown, for their differences
    bool words_unread;   // where and what each launch was, before any record but this one is read
  };
  const Case cases[] = {
      {"the records written since the index come first, the one that is no record is left out",
       [](FakeFolder&) {},
       {"2026-12-15 06:19:03.042", "2026-12-15 06:18:03.042", "2026-12-15 06:17:03.042", "2026-12-15 06:16:03.042", "2026-12-15 06:15:03.042"},
       {NameOf(Launch(3)), NameOf(Launch(2)), NameOf(Launch(1)), NameOf(Launch(0))},
       true},
      {"a record gone since the index was written is not listed",
       [](FakeFolder& f) { f.files.erase(NameOf(Launch(1))); },
       {"2026-12-15 06:19:03.042", "2026-12-15 06:18:03.042", "2026-12-15 06:17:03.042", "2026-12-15 06:15:03.042"},
       {NameOf(Launch(3)), NameOf(Launch(2)), NameOf(Launch(0))},
       true},
      {"a hostile index is passed over: every row from the listing",
       [](FakeFolder& f) { f.index = "tarvel-launch-index 1\nR\t../../etc/passwd\tx\t5\t\t\t\tcmd\n"; },
       {"2026-12-15 06:19:03.042", "2026-12-15 06:18:03.042", "2026-12-15 06:17:03.042", "2026-12-15 06:16:03.042",
        "2026-12-15 06:15:03.042", "2026-12-15 06:11:03.000"},
       {NameOf(Launch(3)), NameOf(Launch(2)), NameOf(Launch(1)), NameOf(Launch(0)), "20261215_061103_000_RUN.json"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy for each case, so that neither the change nor the log of reads carries over to the
    // next. The original is not loaded, so the copy's log starts empty.
    FakeFolder f = folder;
    c.change(f);
    view::JournalModel model;
    model.Load(f);
    EXPECT_EQ(Times(model), c.times);
    const std::optional<size_t> cron = model.RowOf(NameOf(Launch(2, FromCron)));
    ASSERT_TRUE(cron);
    EXPECT_EQ(model.Cell(*cron, JournalColumn::kFrom), c.words_unread ? "cron, no terminal" : "");
    // Holds in all three cases: even when the index is passed over, loading opens one record and
    // leaves the rest for Showing. The log is then cleared, so what follows counts just the reads
    // for the rows on screen, newest first.
    EXPECT_EQ(f.reads, Names{f.own});
    f.reads.clear();
    model.Showing(0, model.Count());
    EXPECT_EQ(f.reads, c.read_to_show);
    EXPECT_EQ(model.Cell(*cron, JournalColumn::kFrom), "cron, no terminal");
    EXPECT_EQ(model.Cell(*cron, JournalColumn::kCommand), "tarvel nightly");
  }
}

TEST(JournalModel, FilterFindsArgumentsVariablesDirectoryAndParent) {
  struct Case {
    const char* needle;
    Names stamps_found;  // minutes, newest first
  };
  const Case cases[] = {
      {"", {"4", "3", "2", "1", "0"}},
      {"--verbose", {"3"}},                   // an argument
      {"nightly", {"2"}},                     // an argument
      {"tarvel.desktop", {"4", "1"}},         // a variable
      {"myapp_config", {"3", "0"}},           // a variable's name, in any case
      {"/home/u/work", {"3", "0"}},           // the directory
      {"CRON", {"2"}},                        // the parent, in any case
      {"gnome-shell", {"4", "1"}},            // the parent's program
      {"pts/1", {}},                          // the terminal is neither
      {"0027", {}},                           // nor is the umask
      {"no such text", {}},
  };
  FakeFolder folder = FiveLaunches();
  // Leaves five readable records, which the step count below relies on. With an empty filter the
  // file would also be listed, as minute -4.
  folder.files.erase("20261215_061103_000_RUN.json");
  view::JournalModel model;
  model.Load(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.needle);
    // The same model serves all needles in turn, so a new filter has to replace the earlier result
    // and not narrow it further.
    model.SetFilter(c.needle);
    int steps = 0;
    while (model.FilterStep(2)) ++steps;
    EXPECT_FALSE(model.Filtering());
    // FilterStep returns true while records are left: two, two, then the last one, which returns
    // false, makes two counted steps. The empty needle is exempt because it has nothing to look
    // for.
    if (*c.needle != '\0') EXPECT_EQ(steps, 2);  // five records, two at a time
    Names found;
    // The minute of each launch: 06:15 is minute 0.
    for (size_t row = 0; row < model.Count(); ++row) {
      // In "2026-12-15 06:19:03.042" the minute stands at positions 14 and 15, so 19 less 15 gives
      // launch 4.
      found.push_back(std::to_string(std::stoi(model.Cell(row, JournalColumn::kTime).substr(14, 2)) - 15));
    }
    EXPECT_EQ(found, c.stamps_found);
  }
}

TEST(JournalModel, ComparesWithTheLaunchShownAndSideBySide) {
  FakeFolder folder = FiveLaunches();
  view::JournalModel model;
  model.Load(folder);
  const size_t terminal = *model.RowOf(NameOf(Launch(0)));
  const std::vector<std::string> changes = model.ChangesAgainst(terminal);
  ASSERT_GE(changes.size(), 3u);
  EXPECT_EQ(changes[0], "Compared with: 20261215_061503_042_RUN.json, 4 min earlier, from bash on /dev/pts/1");
  // The picked row is the old side and this launch the new one: "-" is something the older launch
  // had and this one lacks. PATH is compared entry by entry, so a dropped folder is named without
  // repeating the whole list.
  EXPECT_NE(std::find(changes.begin(), changes.end(), "~Directory: /home/u/work -> /home/u"), changes.end());
  EXPECT_NE(std::find(changes.begin(), changes.end(), "-MYAPP_CONFIG=/home/u/.myapp"), changes.end());
  EXPECT_NE(std::find(changes.begin(), changes.end(), "~PATH: without /home/u/.local/bin"), changes.end());

  const size_t unreadable = *model.RowOf("20261215_061103_000_RUN.json");
  EXPECT_EQ(model.ChangesAgainst(unreadable),
            (Names{"Compared with: none (20261215_061103_000_RUN.json is not a readable launch record)"}));
  // One unreadable side is enough to leave nothing to set side by side; the result is empty and
  // not a half-filled table.
  EXPECT_TRUE(model.Compare(unreadable, terminal).empty());

  const std::vector<view::SideRow> rows = model.Compare(terminal, *model.RowOf(NameOf(Launch(2))));
  // Finds a row by its label. A missing label fails the test, but returns an empty row instead of
  // reading past the end, so the checks after it still run.
  auto row = [&rows](std::string_view label) {
    const auto it = std::find_if(rows.begin(), rows.end(), [label](const view::SideRow& r) { return r.label == label; });
    EXPECT_NE(it, rows.end()) << label;
    return it == rows.end() ? view::SideRow{} : *it;
  };
  EXPECT_TRUE(row("Param 1").differs);
  EXPECT_FALSE(row("Param 0").differs);
  EXPECT_FALSE(row("HOME").differs);
  // Left and right follow the order of the arguments: the terminal launch has no SHELL, and the
  // cron launch has no MYAPP_CONFIG.
  EXPECT_TRUE(row("SHELL").absent_left);
  EXPECT_EQ(row("SHELL").right, "/bin/sh");
  EXPECT_TRUE(row("MYAPP_CONFIG").absent_right);
  EXPECT_EQ(row("Directory").left, "/home/u/work");
  // The parent's pid differs on every launch; the program is what counts.
  EXPECT_TRUE(row("Parent").differs);
  EXPECT_FALSE(row("StdIn").differs);
}

TEST(JournalModel, AlikeRowsFoldAroundTheDifferences) {
  // Builds rows from a drawing with one character a row. The mark is also the label, so shape can
  // draw the folded result in the same way, with a fold of four rows written as [4].
  auto rows_of = [](std::string_view marks) {
    // h: heading, d: differs, .: alike
    std::vector<view::SideRow> rows;
    for (const char mark : marks) {
      view::SideRow row;
      row.label = std::string(1, mark);
      row.heading = mark == 'h';
      row.differs = mark == 'd';
      rows.push_back(row);
    }
    return rows;
  };
  auto shape = [](const std::vector<view::SideRow>& rows) {
    std::string out;
    for (const view::SideRow& row : rows) out += row.folded > 0 ? "[" + std::to_string(row.folded) + "]" : row.label;
    return out;
  };
  // An alike row next to a difference stays visible as its context, and a single row left over is
  // not folded. In "h.....d....." each run of five keeps the row beside d and folds the other
  // four; in "h..d.." one row would remain, so nothing folds. A heading ends a run and gives it no
  // context: "h.....hd" folds all five.
  const std::pair<const char*, const char*> cases[] = {
      {"h.....", "h[5]"},
      {"h..d..", "h..d.."},
      {"h.....d.....", "h[4].d.[4]"},
      {"h.....hd", "h[5]hd"},
      {"h.d.h....", "h.d.h[4]"},
      {"h.h.", "h.h."},
      {"", ""},
  };
  for (const auto& [marks, expected] : cases) {
    SCOPED_TRACE(marks);
    EXPECT_EQ(shape(view::FoldAlike(rows_of(marks))), expected);
  }
}

TEST(JournalModel, WordsForAReader) {
  EXPECT_EQ(view::StampTime("20261215_061503_042_RUN.json"), "2026-12-15 06:15:03.042");
  // The digits are there but grouped wrongly, so the name is shown as it stands. In the next check
  // a byte that is not valid UTF-8 comes out as the replacement character, U+FFFD.
  EXPECT_EQ(view::StampTime("2026121_0615033_042_RUN.json"), "2026121_0615033_042_RUN.json");
  EXPECT_EQ(view::StampTime("x\xff_RUN.json"), "x\xef\xbf\xbd_RUN.json");

  EXPECT_EQ(view::CommandInShort("/opt/t/tarvel a 'b c'"), "tarvel a 'b c'");
  EXPECT_EQ(view::CommandInShort("\"C:\\Program Files\\T\\tarvel.exe\" a \"b c\""), "tarvel.exe a \"b c\"");
  EXPECT_EQ(view::CommandInShort("C:\\T\\tarvel.exe"), "tarvel.exe");
  EXPECT_EQ(view::CommandInShort("tarvel"), "tarvel");
  // Without the closing quote there is no telling where the program ends, so the text is left
  // alone.
  EXPECT_EQ(view::CommandInShort("\"unended a"), "\"unended a");
  EXPECT_EQ(view::CommandInShort(""), "");
  EXPECT_EQ(view::LaunchFrom("/usr/bin/bash", "/dev/pts/1", ""), "bash on /dev/pts/1");
  EXPECT_EQ(view::LaunchFrom("/usr/sbin/cron", "", ""), "cron, no terminal");
  EXPECT_EQ(view::LaunchFrom("", "", "/usr/share/applications/a b.desktop"), "an unknown program, no terminal, entry a b.desktop");
  EXPECT_EQ(view::LaunchFrom("C:\\Windows\\explorer.exe", "console", ""), "explorer.exe on console");
  EXPECT_EQ(view::LaunchFrom("", "", ""), "unknown");

  EXPECT_EQ(view::DesktopEntryOf({"A=1", "GIO_LAUNCHED_DESKTOP_FILE=/x.desktop", "GIO_LAUNCHED_DESKTOP_FILE=/y"}), "/x.desktop");
  // The name must match up to the equals sign; the longer name with _PID is another variable. Of
  // two entries with the right name, the first one counts.
  EXPECT_EQ(view::DesktopEntryOf({"GIO_LAUNCHED_DESKTOP_FILE_PID=5"}), "");

  // Headings, the legend and "same" lines are no differences, and the command line is left out
  // because its parameters already tell the change. In the third-longest list A, B and PATH become
  // "3 variables", which leaves Parent as the "1 more". An empty list means that there was no
  // record to compare.
  const std::pair<Names, const char*> differences[] = {
      {{"Compared with: x", "No differences"}, "same"},
      {{}, "not readable"},
      {{"Compared with: x", "Legend: - gone, + new, ~ changed", "Command line and parameters:", "~Commandline: a -> b",
        "~Param 1: a -> b", "StdIn: same"},
       "Param 1"},
      {{"Compared with: x", "Legend: - gone, + new, ~ changed", "Where and who:", "~Directory: /a -> /b",
        "~Terminal: /dev/pts/1 -> none", "Environment:", "-A=1", "+B=2", "~PATH: without /x", "Other context:",
        "~Parent: /usr/bin/bash -> /usr/sbin/cron", "StdIn: same"},
       "Directory, Terminal, 3 variables and 1 more"},
      {{"Compared with: x", "Legend: - gone, + new, ~ changed", "Environment:", "~PATH: without /x", "-A=1",
        "Other context:", "~Handle 7 (x): a -> b"},
       "PATH, A, Handle 7"},
      {{"Compared with: x", "Legend: - gone, + new, ~ changed", "Standard input:", "~StdIn: 1 line -> empty"}, "StdIn"},
  };
  for (const auto& [lines, expected] : differences) EXPECT_EQ(view::DifferenceInShort(lines), expected);
}

// The controller as a shell drives it: what it tells the host and what the pane holds.
class Host final : public view::JournalHost {
 public:
  void ListChanged() override { ++lists; }
  void PaneChanged() override { ++panes; }
  // Keeps the sequence and not just the last state, so a test can see that work began and ended
  // once each.
  void Working(bool on) override { working.push_back(on); }
  int lists = 0;
  int panes = 0;
  std::vector<bool> working;
};

TEST(JournalController, PicksFiltersAndKeepsABaseline) {
  FakeFolder folder = FiveLaunches();
  Host host;
  view::JournalController journal(host, folder);
  journal.Open();
  // The count includes the file that can't be read, as it has a row of its own.
  EXPECT_EQ(journal.Status(), "6 launches");
  EXPECT_TRUE(journal.IsShownLaunch(0));
  EXPECT_TRUE(journal.IsBaseline(1));
  EXPECT_EQ(journal.Pane(), view::JournalPane::kNone);
  EXPECT_FALSE(journal.CanKeep());

  journal.Pick(2);
  EXPECT_EQ(journal.Pane(), view::JournalPane::kChanges);
  EXPECT_EQ(journal.PaneLines().front(), "Compared with: 20261215_061703_042_RUN.json, 2 min earlier, from cron, no terminal");

  // Two picked: the older on the left, whichever was picked first.
  journal.PickTwo(1, 4);
  ASSERT_EQ(journal.Pane(), view::JournalPane::kSideBySide);
  EXPECT_EQ(journal.PaneTitles().first, "2026-12-15 06:15:03.042, bash on /dev/pts/1");
  EXPECT_EQ(journal.PaneTitles().second, "2026-12-15 06:18:03.042, bash on /dev/pts/1");
  // The pane's rows are copied, so the position and size of the fold stay usable after Unfold
  // changes the pane. Opening a fold of n rows takes its one row away and puts n in its place,
  // hence the size plus hidden less 1.
  const std::vector<view::SideRow> folded = journal.PaneRows();
  const auto fold = std::find_if(folded.begin(), folded.end(), [](const view::SideRow& r) { return r.folded > 0; });
  ASSERT_NE(fold, folded.end());
  const size_t at = static_cast<size_t>(fold - folded.begin());
  const size_t hidden = fold->folded;
  journal.Unfold(at);
  EXPECT_EQ(journal.PaneRows().size(), folded.size() + hidden - 1);
  for (size_t i = at; i < at + hidden; ++i) EXPECT_FALSE(journal.PaneRows()[i].differs || journal.PaneRows()[i].folded);
  journal.Unfold(0);  // a heading: nothing to open
  EXPECT_EQ(journal.PaneRows().size(), folded.size() + hidden - 1);

  // The filter reads in steps, the host's loop driving them.
  host.working.clear();
  journal.SetFilter("CRON");
  // Setting the filter reads nothing yet: it reports work to the host and waits for Step. Six
  // records fit in one step here, so a single call ends the work.
  EXPECT_EQ(host.working, std::vector<bool>{true});
  EXPECT_EQ(journal.Status(), "0 of 6 launches hold \"CRON\"; looking... 0 of 6");
  journal.Step();
  EXPECT_EQ(host.working, (std::vector<bool>{true, false}));
  EXPECT_EQ(journal.Status(), "1 of 6 launches hold \"CRON\"");
  ASSERT_EQ(journal.RowCount(), 1u);

  // Row numbers are those of the filtered list, where the cron launch is now row 0 instead of row
  // 2.
  journal.Pick(0);
  journal.KeepPicked();
  EXPECT_EQ(folder.compare_with, "20261215_061703_042_RUN.json");
  EXPECT_TRUE(journal.IsBaseline(0));
  EXPECT_EQ(journal.Status(), "1 of 6 launches hold \"CRON\". The next launches compare with 20261215_061703_042_RUN.json "
                              "(CompareWith stored in the settings file)");

  // Listed anew: the filter and the pick stay, the stored baseline is the one marked.
  journal.Open();
  // The pick is held by record name, so it survives a new listing. The filter has to run again
  // before row 0 is the cron launch, which is why the steps come before the next check.
  EXPECT_EQ(journal.Picked(), Names{"20261215_061703_042_RUN.json"});
  while (journal.Model().Filtering()) journal.Step();
  EXPECT_TRUE(journal.IsBaseline(0));

  folder.settings_writable = false;
  // With the filter gone all six rows are back, and row 3 is another launch than the stored
  // baseline, so a wrongly stored one would show.
  journal.SetFilter("");
  journal.Pick(3);
  journal.KeepPicked();
  EXPECT_EQ(folder.compare_with, "20261215_061703_042_RUN.json");
  EXPECT_EQ(journal.Status(), "6 launches. CompareWith could not be stored: the settings file can't be written");
}

TEST(JournalController, AnEmptyFolderAndALaunchNotYetRecorded) {
  FakeFolder folder;
  folder.own = "20261215_061503_042_RUN.json";
  Host host;
  view::JournalController journal(host, folder);
  journal.Open();
  EXPECT_EQ(journal.Status(), "No launch records in the output folder");
  // There is no row 0 yet; picking it must leave the pane closed.
  journal.Pick(0);
  EXPECT_EQ(journal.Pane(), view::JournalPane::kNone);

  folder.Add(Launch(1));
  journal.Open();
  journal.Pick(0);
  EXPECT_EQ(journal.PaneLines(), Names{"Compared with: none (this launch's record is not in the folder: not written yet, or it can't be)"});
  journal.Showing(0, 1);
  // With this launch's own record missing there is nothing to compare with, so the cell is empty
  // and does not claim "same".
  EXPECT_EQ(journal.Cell(0, JournalColumn::kDifference), "");
  // Written while the journal is open (input still coming in): the next pick compares with
  // it, and the differences are made again.
  folder.Add(Launch(0, [](LaunchRecord& r) { r.params.push_back("--new"); }));
  journal.Pick(0);
  EXPECT_NE(journal.PaneLines().front().find("Compared with: 20261215_061603_042_RUN.json"), std::string::npos)
      << journal.PaneLines().front();
  journal.Showing(0, 1);
  EXPECT_NE(journal.Cell(0, JournalColumn::kDifference), "");
  EXPECT_TRUE(view::JournalOffered(true, true));
  EXPECT_FALSE(view::JournalOffered(false, true));
  EXPECT_FALSE(view::JournalOffered(true, false));
}

}  // namespace
