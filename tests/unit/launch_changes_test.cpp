/*
 * Compares two launch records and checks the exact report lines that LaunchChanges gives. Most
 * tests take the same base record twice, alter one copy and expect a line naming the earlier
 * record, then either "No differences" or a legend with grouped, marked lines. Two helpers are
 * also tested alone: WithoutProcessIds, which drops numbers that differ from launch to launch, and
 * ListChange, which words a change inside a list such as PATH. Standard input is compared through
 * its summary, so the records hold no input text.
 */
#include "text/launch_changes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using text::LaunchRecord;
using Lines = std::vector<std::string>;

// Stands right after the header lines, and only when there is a difference to explain.
constexpr const char* kLegend = "Legend: - gone, + new, ~ changed";

// The tests change context lines by index, so their order matters: 0 directory, 1 umask, 2 parent,
// 3 session, 4 handle 0, 5 stack limit. A line put in between would make those tests alter the
// wrong one.
LaunchRecord Base() {
  LaunchRecord record;
  record.command_line = "tarvel a b";
  // The program itself is entry 0, so "b" is reported as Param 2.
  record.params = {"/opt/t/tarvel", "a", "b"};
  record.environment = {"HOME=/home/u", "LANG=C", "PATH=/bin"};
  record.context = {"Directory: /home/u", "Umask: 0022", "Parent: pid 100, /usr/bin/bash",
                    "Session: session 90, process group 100, terminal /dev/pts/1", "Handle 0: terminal /dev/pts/1",
                    "Limit STACK: soft 8388608, hard unlimited"};
  // Two lines of one letter and CR LF make the "2 lines, 6 bytes" that the expected texts repeat.
  record.stdin_summary = text::SummarizeStdIn("x\r\ny\r\n");
  return record;
}

// One altered launch and the report it must give. The change gets a fresh copy of the base record,
// so cases do not build on each other.
struct PairCase {
  const char* name;
  std::function<void(LaunchRecord&)> change;  // turns the earlier launch into this one
  Lines expected;                              // after the "Compared with" line
};

TEST(LaunchChanges, NamesOnlyWhatDiffers) {
  // When something else differs, the report ends with "StdIn: same", so the reader knows that the
  // input was compared; identical launches get "No differences" alone. Ids are left out of the
  // shown text as well as of the comparison: a new parent reads "/usr/bin/bash -> /usr/bin/cron",
  // with no pid.
  const PairCase cases[] = {
      {"identical launches", [](LaunchRecord&) {}, {"No differences"}},
      {"process ids differ by nature",
       [](LaunchRecord& r) {
         r.context[2] = "Parent: pid 4711, /usr/bin/bash";
         // Session and group numbers change while the terminal stays, so this line must count as
         // equal.
         r.context[3] = "Session: session 91, process group 4711, terminal /dev/pts/1";
       },
       {"No differences"}},
      {"the parent's program still counts",
       [](LaunchRecord& r) { r.context[2] = "Parent: pid 4711, /usr/bin/cron"; },
       {kLegend, "Other context:", "~Parent: /usr/bin/bash -> /usr/bin/cron", "StdIn: same"}},
      {"a parent's command line keeps its numbers",
       [](LaunchRecord& r) { r.context[2] = "Parent: pid 4711, /usr/bin/bash, command line bash --pid 7"; },
       {kLegend, "Other context:", "~Parent: /usr/bin/bash -> /usr/bin/bash, command line bash --pid 7", "StdIn: same"}},
      {"numbers in a folder's name are data",
       [](LaunchRecord& r) { r.context[0] = "Directory: /home/u/session 2"; },
       {kLegend, "Where and who:", "~Directory: /home/u -> /home/u/session 2", "StdIn: same"}},
      {"numbers in a descriptor's path are data",
       [](LaunchRecord& r) { r.context[4] = "Handle 0: file /tmp/pid 2.log"; },
       {kLegend, "Where and who:", "~Handle 0 (standard input): terminal /dev/pts/1 -> file /tmp/pid 2.log", "StdIn: same"}},
      {"command line and a changed parameter",
       [](LaunchRecord& r) {
         // The command line and the parameters are compared apart, so both have to be changed
         // here, and both are reported.
         r.command_line = "tarvel a c";
         r.params.back() = std::string(1, 'c');
       },
       {kLegend, "Command line and parameters:", "~Commandline: tarvel a b -> tarvel a c", "~Param 2: b -> c",
        "StdIn: same"}},
      {"parameter added", [](LaunchRecord& r) { r.params.push_back("d"); },
       {kLegend, "Command line and parameters:", "+Param 3: d", "StdIn: same"}},
      {"parameter removed", [](LaunchRecord& r) { r.params.pop_back(); },
       {kLegend, "Command line and parameters:", "-Param 2: b", "StdIn: same"}},
      {"environment new, gone and changed",
       [](LaunchRecord& r) { r.environment = {"HOME=/home/u", "LANG=de_DE.UTF-8", "TERM=xterm"}; },
       {kLegend, "Environment:", "-PATH=/bin", "+TERM=xterm", "~LANG: C -> de_DE.UTF-8", "StdIn: same"}},
      {"environment order alone is no change",
       [](LaunchRecord& r) { r.environment = {"PATH=/bin", "LANG=C", "HOME=/home/u"}; }, {"No differences"}},
      {"a name twice is compared occurrence by occurrence",
       [](LaunchRecord& r) { r.environment.push_back("LANG=fr"); },
       {kLegend, "Environment:", "+LANG=fr", "StdIn: same"}},
      {"context line changed, added and removed",
       [](LaunchRecord& r) {
         r.context[1] = "Umask: 0027";
         // Removing this line moves the stack limit from index 4 + 1 to 4. It is still not
         // reported, because lines are matched by their label and not by their position.
         r.context.erase(r.context.begin() + 4);
         // Handle 5 is listed under the other context, while handle 0, a standard stream, belongs
         // to "Where and who".
         r.context.push_back("Handle 5: file /tmp/log");
       },
       {kLegend, "Where and who:", "-Handle 0 (standard input): terminal /dev/pts/1", "Other context:", "~Umask: 0022 -> 0027",
        "+Handle 5: file /tmp/log", "StdIn: same"}},
      {"the terminal alone changed, among ids that differ by nature",
       [](LaunchRecord& r) { r.context[3] = "Session: session 91, process group 4711, terminal none"; },
       {kLegend, "Where and who:", "~Terminal: /dev/pts/1 -> none", "StdIn: same"}},
      {"a session line gone keeps its numbers",
       [](LaunchRecord& r) { r.context.erase(r.context.begin() + 3); },
       {kLegend, "Where and who:", "-Session: session 90, process group 100, terminal /dev/pts/1", "StdIn: same"}},
      {"limits, compared raw and shown as the context shows them",
       [](LaunchRecord& r) {
         // 16777216 is 16 times 1048576, so the report shows 16 MiB for it, and 8 MiB for the
         // 8388608 of the base record.
         r.context[5] = "Limit STACK: soft 16777216, hard unlimited";
         // A soft core limit of 0 gets its own remark, since no core file is written then; the
         // hard 1024 reads 1 KiB.
         r.context.push_back("Limit CORE: soft 0, hard 1024");
       },
       {kLegend, "Other context:", "~Limit STACK (stack size): soft 8 MiB, hard unlimited -> soft 16 MiB, hard unlimited",
        "+Limit CORE (core file size): soft 0 (no core files), hard 1 KiB", "StdIn: same"}},
      {"a parent no longer known",
       [](LaunchRecord& r) { r.context[2] = "Parent: unknown"; },
       {kLegend, "Other context:", "~Parent: /usr/bin/bash -> unknown", "StdIn: same"}},
      {"standard input alone differs, in its second line",
       [](LaunchRecord& r) { r.stdin_summary = text::SummarizeStdIn("x\r\nz\r\n"); },
       {kLegend, "Standard input:", "~StdIn: 2 lines, 6 bytes -> 2 lines, 6 bytes, first difference in line 2"}},
      {"standard input grew by a line",
       [](LaunchRecord& r) { r.stdin_summary = text::SummarizeStdIn("x\r\ny\r\nw\r\n"); },
       {kLegend, "Standard input:", "~StdIn: 2 lines, 6 bytes -> 3 lines, 9 bytes, first difference in line 3"}},
      {"standard input gone", [](LaunchRecord& r) { r.stdin_summary = text::SummarizeStdIn(""); },
       {kLegend, "Standard input:", "~StdIn: 2 lines, 6 bytes -> empty"}},
      {"only the line ends differ",
       [](LaunchRecord& r) {
         // Feed takes the line text and Received the bytes as they came. Feeding the same lines as
         // the base record but receiving bare LF gives equal lines with other line ends, which is
         // a difference of its own kind.
         text::StdInDigest digest;
         digest.Feed("x\r\ny\r\n");
         digest.Received("x\ny\n");
         r.stdin_summary = digest.Finish();
       },
       {kLegend, "Standard input:", "~StdIn: same lines, line ends CR LF -> LF"}},
  };
  const LaunchRecord earlier = Base();
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchRecord now = Base();
    c.change(now);
    // The header is the same in these cases, so the table leaves it out and it is put in front
    // here.
    Lines expected = {"Compared with: 20261214_100000_000_RUN.json"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(text::LaunchChanges(now, &earlier, "20261214_100000_000_RUN.json", {}), expected);
  }
}

TEST(LaunchChanges, ProcessIdsLeaveOnlyTheParentAndSessionFields) {
  // Just the fields at the head of a Parent or Session line lose their number. In "Parent: pid
  // 4711, /x/pid 5, command line a pid 6" the 4711 goes, while the 5 and the 6 are part of a path
  // and of an argument and stay. The same holds for what follows "terminal".
  const struct {
    std::string line, expected;
  } cases[] = {
      {"Parent: pid 4711, /usr/bin/bash", "Parent: pid, /usr/bin/bash"},
      {"Parent: pid 4711, /x/pid 5, command line a pid 6", "Parent: pid, /x/pid 5, command line a pid 6"},
      {"Parent: unknown", "Parent: unknown"},
      {"Session: session 90, process group 100, terminal /dev/pts/1", "Session: session, process group, terminal /dev/pts/1"},
      {"Session: session 90, process group 100, terminal /tmp/session 3", "Session: session, process group, terminal /tmp/session 3"},
      {"Directory: /srv/session 1/pid 2/process group 3", "Directory: /srv/session 1/pid 2/process group 3"},
      {"Handle 3: file /tmp/pid 1.log", "Handle 3: file /tmp/pid 1.log"},
      {"Session: none", "Session: none"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::WithoutProcessIds(c.line), c.expected) << c.line;

  // A long line full of the words comes back whole, in one pass over it.
  std::string many = "Directory: /";
  // Each round adds 32 bytes, about 640 KB in the end. A search that started over at each of the
  // words would take very long on this.
  for (int i = 0; i < 20000; ++i) many += "pid 1 session 2 process group 3 ";
  EXPECT_EQ(text::WithoutProcessIds(many), many);
  std::string parent = "Parent: pid 1, /bin/sh, command line sh";
  for (int i = 0; i < 20000; ++i) parent += " pid 1";
  // The expected text is the line with its head replaced: "Parent: pid 1, " is cut off and
  // "Parent: pid, " put in its place, so the 20000 later pids must all survive.
  EXPECT_EQ(text::WithoutProcessIds(parent), "Parent: pid, " + parent.substr(std::string("Parent: pid 1, ").size()));
}

// An older record counted and hashed the line text, not the input as received: the same
// lines are no change, other lines still are.
TEST(LaunchChanges, OlderRecordsAreComparedByTheirLines) {
  LaunchRecord older = Base();
  // Empty line ends mark the older kind of record. The two hashes are then made to differ, and
  // that difference must not count.
  older.stdin_summary.line_ends.clear();
  older.stdin_summary.sha256 = "0123";
  LaunchRecord now = Base();
  now.stdin_summary.sha256 = "4567";
  EXPECT_EQ(text::LaunchChanges(now, &older, "old_RUN.json", {}), (Lines{"Compared with: old_RUN.json", "No differences"}));
  // A new summary with another second line shows that ignoring the hash does not hide a real
  // change. The input's line is the last one of the report, hence back().
  now.stdin_summary = text::SummarizeStdIn("x\r\nz\r\n");
  EXPECT_EQ(text::LaunchChanges(now, &older, "old_RUN.json", {}).back(),
            "~StdIn: 2 lines, 6 bytes -> 2 lines, 6 bytes, first difference in line 2");
}

TEST(LaunchChanges, FirstDifferenceBeyondTheKeptHashesIsSaidSo) {
  std::string many;
  for (size_t i = 0; i < text::StdInSummary::kMaxLineHashes; ++i) many += "l\r\n";
  LaunchRecord earlier = Base();
  earlier.stdin_summary = text::SummarizeStdIn(many + "a\r\n");
  LaunchRecord now = Base();
  now.stdin_summary = text::SummarizeStdIn(many + "b\r\n");
  EXPECT_EQ(text::LaunchChanges(now, &earlier, "e", {}).back(),
            "~StdIn: 10001 lines, 30003 bytes -> 10001 lines, 30003 bytes, first difference after line 10000");
}

// Every kind of difference at once: the groups come in their fixed order, each under its
// heading, and every line in them carries its mark.
TEST(LaunchChanges, GroupsComeInAFixedOrderAndEveryLineCarriesAMark) {
  const LaunchRecord earlier = Base();
  LaunchRecord now = Base();
  now.stdin_summary = text::SummarizeStdIn("x\r\n");
  now.context[1] = "Umask: 0027";                 // other context
  now.context.push_back("Hand on: /bin/cat");      // other context, new
  now.environment.push_back("TERM=xterm");         // environment
  now.context[0] = "Directory: /";                 // where and who
  now.params.push_back("c");                       // command line and parameters
  now.command_line = "tarvel a b c";
  const Lines expected = {"Compared with: e_RUN.json",
                          kLegend,
                          "Command line and parameters:",
                          "~Commandline: tarvel a b -> tarvel a b c",
                          "+Param 3: c",
                          "Where and who:",
                          "~Directory: /home/u -> /",
                          "Environment:",
                          "+TERM=xterm",
                          "Other context:",
                          "~Umask: 0022 -> 0027",
                          "+Hand on: /bin/cat",
                          "Standard input:",
                          "~StdIn: 2 lines, 6 bytes -> 1 line, 3 bytes, first difference in line 2"};
  const Lines changes = text::LaunchChanges(now, &earlier, "e_RUN.json", {});
  EXPECT_EQ(changes, expected);
  const Lines headings = {"Command line and parameters:", "Where and who:", "Environment:", "Other context:",
                          "Standard input:"};
  // Starts behind the header and the legend, which carry no mark.
  for (size_t i = 2; i < changes.size(); ++i) {
    const bool heading = std::find(headings.begin(), headings.end(), changes[i]) != headings.end();
    EXPECT_TRUE(heading || changes[i].starts_with("-") || changes[i].starts_with("+") || changes[i].starts_with("~"))
        << changes[i];
  }

  // Environment in the order gone, new, changed, whatever order the names came in.
  now = Base();
  // PATH is missing, A is new and HOME has another value. LANG is equal and must not show up,
  // although its place in the list has changed.
  now.environment = {"A=1", "HOME=/root", "LANG=C"};
  EXPECT_EQ(text::LaunchChanges(now, &earlier, "e_RUN.json", {}),
            (Lines{"Compared with: e_RUN.json", kLegend, "Environment:", "-PATH=/bin", "+A=1", "~HOME: /home/u -> /root",
                   "StdIn: same"}));
}

// Input that appears or goes: the counts say it, with no "first difference" in a line that
// one side does not have.
TEST(LaunchChanges, InputThatAppearsOrGoesIsSaidInCounts) {
  const struct {
    const char* name;
    std::string before, after;
    std::string expected;
  } cases[] = {
      {"input gone", "a\r\nb\r\nc\r\n", "", "~StdIn: 3 lines, 9 bytes -> empty"},
      {"input came", "", "a\r\n", "~StdIn: empty -> 1 line, 3 bytes"},
      {"input cut short", "a\r\nb\r\nc\r\n", "a\r\n", "~StdIn: 3 lines, 9 bytes -> 1 line, 3 bytes, first difference in line 2"},
      {"one byte", "a", "", "~StdIn: 1 line, 1 byte -> empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchRecord earlier = Base();
    earlier.stdin_summary = text::SummarizeStdIn(c.before);
    LaunchRecord now = Base();
    now.stdin_summary = text::SummarizeStdIn(c.after);
    // A change of the input replaces the "StdIn: same" line, so nothing follows it.
    EXPECT_EQ(text::LaunchChanges(now, &earlier, "e", {}),
              (Lines{"Compared with: e", kLegend, "Standard input:", c.expected}));
  }
}

TEST(LaunchChanges, ListVariablesAreComparedEntryByEntry) {
  const struct {
    const char* name;
    char separator;
    std::string variable, before, after;
    std::string expected;  // empty: compared as whole values
  } cases[] = {
      {"entry removed", ':', "PATH", "/home/me/.local/bin:/usr/bin:/bin", "/usr/bin:/bin",
       "without /home/me/.local/bin"},
      {"entry added in front", ':', "PATH", "/usr/bin:/bin", "/opt/x/bin:/usr/bin:/bin", "with /opt/x/bin before /usr/bin"},
      {"entry added in the middle", ':', "PATH", "/usr/bin:/bin", "/usr/bin:/opt/x/bin:/bin",
       "with /opt/x/bin before /bin"},
      {"entry added at the end", ':', "LD_LIBRARY_PATH", "/a:/b", "/a:/b:/c", "with /c at the end"},
      {"entry moved to the end", ':', "PATH", "/usr/local/bin:/usr/bin:/bin", "/usr/bin:/bin:/usr/local/bin",
       "/usr/local/bin moved to the end"},
      {"entry moved to the front", ':', "PATH", "/a:/b:/c", "/c:/a:/b", "/c moved before /a"},
      {"removed, moved and added at once", ':', "XDG_DATA_DIRS", "/a:/b:/c", "/c:/b:/d",
       "without /a, /c moved before /b, with /d at the end"},
      {"a duplicate added", ':', "PYTHONPATH", "/a:/b", "/a:/b:/a", "with /a (repeated) at the end"},
      {"a duplicate removed", ':', "PATH", "/a:/b:/a", "/a:/b", "without /a (repeated)"},
      {"an empty entry added", ':', "PATH", "/a:/b", "/a::/b", "with an empty entry before /b"},
      {"a trailing empty entry removed", ':', "PATH", "/a:/b:", "/a:/b", "without an empty entry"},
      {"a list name that stops being a list", ':', "PATH", "/a:/b", "/a", "without /b"},
      {"a list name that becomes a list", ':', "MANPATH", "/a", "/a:/b", "with /b at the end"},
      {"a list name in any case", ';', "Path", "C:\\Windows;C:\\Tools", "C:\\Windows", "without C:\\Tools"},
      {"PATHEXT", ';', "PATHEXT", ".COM;.EXE;.BAT", ".COM;.EXE", "without .BAT"},
      {"a list name with one entry each is a value", ':', "PATH", "/a", "/b", ""},
      {"an emptied list is a value", ':', "PATH", "/a:/b", "", ""},
      {"any name: a list of paths on both sides", ':', "PLUGINS", "/a:/b", "/b:/a", "/b moved before /a"},
      {"any name: Windows paths", ';', "TOOLS", "C:\\a;D:\\b", "D:\\b;C:\\a", "D:\\b moved before C:\\a"},
      {"any name: a value that stops being a list", ':', "PLUGINS", "/a:/b", "/a", ""},
      {"any name: not paths", ':', "DISPLAY", ":0", ":1", ""},
      {"any name: a URL", ':', "PROXY", "http://a:80", "http://b:80", ""},
      {"the other system's separator", ';', "PATH", "/a:/b", "/a", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The separator is passed in, so the cases for both systems run on either one. An empty result
    // tells the caller to show the old and the new value instead.
    EXPECT_EQ(text::ListChange(c.variable, c.before, c.after, c.separator), c.expected);
  }
}

// In the changes, a list variable says what happened to its entries; any other stays old -> new.
TEST(LaunchChanges, ListVariablesShowTheirEntries) {
  // The values are built with the platform's own separator because LaunchChanges takes none; a
  // fixed colon would make PATH a single entry where the separator is a semicolon.
  const std::string s(1, text::kListSeparator);
  const LaunchRecord earlier = [&s] {
    LaunchRecord r = Base();
    r.environment = {"PATH=/home/me/.local/bin" + s + "/usr/bin" + s + "/bin", "LANG=C"};
    return r;
  }();
  LaunchRecord now = earlier;
  // LANG now contains the separator too, but it is not a known list name and its values are not
  // paths, so it must keep the old -> new form.
  now.environment = {"PATH=/usr/bin" + s + "/bin", "LANG=C" + s + "x"};
  EXPECT_EQ(text::LaunchChanges(now, &earlier, "e", {}),
            (Lines{"Compared with: e", kLegend, "Environment:", "~PATH: without /home/me/.local/bin",
                   "~LANG: C -> C" + s + "x", "StdIn: same"}));
}

TEST(LaunchChanges, NamesSkippedRecordsAndAMissingOne) {
  const LaunchRecord now = Base();
  // A null record means that there was nothing to compare with. The report then ends after the
  // header and the skipped records, with neither a legend nor "No differences", since no
  // comparison took place.
  EXPECT_EQ(text::LaunchChanges(now, nullptr, "", {"b_RUN.json"}),
            (Lines{"Compared with: none (no earlier launch record)", "Skipped: b_RUN.json (not a readable launch record)"}));
  const LaunchRecord earlier = Base();
  // With a record at hand, the skipped ones stand between the header and the result.
  EXPECT_EQ(text::LaunchChanges(now, &earlier, "a_RUN.json", {"b_RUN.json"}),
            (Lines{"Compared with: a_RUN.json", "Skipped: b_RUN.json (not a readable launch record)", "No differences"}));
}

}  // namespace
