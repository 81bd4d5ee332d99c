#include "text/launch_changes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using text::LaunchRecord;
using Lines = std::vector<std::string>;

LaunchRecord Base() {
  LaunchRecord record;
  record.command_line = "tarvel a b";
  record.params = {"/opt/t/tarvel", "a", "b"};
  record.environment = {"HOME=/home/u", "LANG=C", "PATH=/bin"};
  record.context = {"Directory: /home/u", "Umask: 0022", "Parent: pid 100, /usr/bin/bash",
                    "Session: session 90, process group 100, terminal /dev/pts/1", "Handle 0: terminal /dev/pts/1"};
  record.stdin_summary = text::SummarizeStdIn("x\r\ny\r\n");
  return record;
}

struct PairCase {
  const char* name;
  std::function<void(LaunchRecord&)> change;  // turns the earlier launch into this one
  Lines expected;                              // after the "Compared with" line
};

TEST(LaunchChanges, NamesOnlyWhatDiffers) {
  const PairCase cases[] = {
      {"identical launches", [](LaunchRecord&) {}, {"No differences"}},
      {"process ids differ by nature",
       [](LaunchRecord& r) {
         r.context[2] = "Parent: pid 4711, /usr/bin/bash";
         r.context[3] = "Session: session 91, process group 4711, terminal /dev/pts/1";
       },
       {"No differences"}},
      {"the parent's program still counts",
       [](LaunchRecord& r) { r.context[2] = "Parent: pid 4711, /usr/bin/cron"; },
       {"~Parent: pid, /usr/bin/bash -> pid, /usr/bin/cron", "StdIn: same"}},
      {"a parent's command line keeps its numbers",
       [](LaunchRecord& r) { r.context[2] = "Parent: pid 4711, /usr/bin/bash, command line bash --pid 7"; },
       {"~Parent: pid, /usr/bin/bash -> pid, /usr/bin/bash, command line bash --pid 7", "StdIn: same"}},
      {"numbers in a folder's name are data",
       [](LaunchRecord& r) { r.context[0] = "Directory: /home/u/session 2"; },
       {"~Directory: /home/u -> /home/u/session 2", "StdIn: same"}},
      {"numbers in a descriptor's path are data",
       [](LaunchRecord& r) { r.context[4] = "Handle 0: file /tmp/pid 2.log"; },
       {"~Handle 0: terminal /dev/pts/1 -> file /tmp/pid 2.log", "StdIn: same"}},
      {"command line and a changed parameter",
       [](LaunchRecord& r) {
         r.command_line = "tarvel a c";
         r.params.back() = std::string(1, 'c');
       },
       {"Commandline: tarvel a b -> tarvel a c", "~Param 2: b -> c", "StdIn: same"}},
      {"parameter added", [](LaunchRecord& r) { r.params.push_back("d"); }, {"+Param 3: d", "StdIn: same"}},
      {"parameter removed", [](LaunchRecord& r) { r.params.pop_back(); }, {"-Param 2: b", "StdIn: same"}},
      {"environment new, gone and changed",
       [](LaunchRecord& r) { r.environment = {"HOME=/home/u", "LANG=de_DE.UTF-8", "TERM=xterm"}; },
       {"~LANG: C -> de_DE.UTF-8", "-PATH=/bin", "+TERM=xterm", "StdIn: same"}},
      {"environment order alone is no change",
       [](LaunchRecord& r) { r.environment = {"PATH=/bin", "LANG=C", "HOME=/home/u"}; }, {"No differences"}},
      {"a name twice is compared occurrence by occurrence",
       [](LaunchRecord& r) { r.environment.push_back("LANG=fr"); }, {"+LANG=fr", "StdIn: same"}},
      {"context line changed, added and removed",
       [](LaunchRecord& r) {
         r.context[1] = "Umask: 0027";
         r.context.erase(r.context.begin() + 4);
         r.context.push_back("Handle 5: file /tmp/log");
       },
       {"~Umask: 0022 -> 0027", "-Handle 0: terminal /dev/pts/1", "+Handle 5: file /tmp/log", "StdIn: same"}},
      {"standard input alone differs, in its second line",
       [](LaunchRecord& r) { r.stdin_summary = text::SummarizeStdIn("x\r\nz\r\n"); },
       {"StdIn: 2 lines, 6 bytes -> 2 lines, 6 bytes, first difference in line 2"}},
      {"standard input grew by a line",
       [](LaunchRecord& r) { r.stdin_summary = text::SummarizeStdIn("x\r\ny\r\nw\r\n"); },
       {"StdIn: 2 lines, 6 bytes -> 3 lines, 9 bytes, first difference in line 3"}},
      {"standard input gone", [](LaunchRecord& r) { r.stdin_summary = text::SummarizeStdIn(""); },
       {"StdIn: 2 lines, 6 bytes -> 0 lines, 0 bytes, first difference in line 1"}},
      {"only the line ends differ",
       [](LaunchRecord& r) {
         text::StdInDigest digest;
         digest.Feed("x\r\ny\r\n");
         digest.Received("x\ny\n");
         r.stdin_summary = digest.Finish();
       },
       {"StdIn: same lines, line ends CR LF -> LF"}},
  };
  const LaunchRecord earlier = Base();
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchRecord now = Base();
    c.change(now);
    Lines expected = {"Compared with: 20261214_100000_000_RUN.json"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(text::LaunchChanges(now, &earlier, "20261214_100000_000_RUN.json", {}), expected);
  }
}

TEST(LaunchChanges, ProcessIdsLeaveOnlyTheParentAndSessionFields) {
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
  for (int i = 0; i < 20000; ++i) many += "pid 1 session 2 process group 3 ";
  EXPECT_EQ(text::WithoutProcessIds(many), many);
  std::string parent = "Parent: pid 1, /bin/sh, command line sh";
  for (int i = 0; i < 20000; ++i) parent += " pid 1";
  EXPECT_EQ(text::WithoutProcessIds(parent), "Parent: pid, " + parent.substr(std::string("Parent: pid 1, ").size()));
}

// An older record counted and hashed the line text, not the input as received: the same
// lines are no change, other lines still are.
TEST(LaunchChanges, OlderRecordsAreComparedByTheirLines) {
  LaunchRecord older = Base();
  older.stdin_summary.line_ends.clear();
  older.stdin_summary.sha256 = "0123";
  LaunchRecord now = Base();
  now.stdin_summary.sha256 = "4567";
  EXPECT_EQ(text::LaunchChanges(now, &older, "old_RUN.json", {}), (Lines{"Compared with: old_RUN.json", "No differences"}));
  now.stdin_summary = text::SummarizeStdIn("x\r\nz\r\n");
  EXPECT_EQ(text::LaunchChanges(now, &older, "old_RUN.json", {}).back(),
            "StdIn: 2 lines, 6 bytes -> 2 lines, 6 bytes, first difference in line 2");
}

TEST(LaunchChanges, FirstDifferenceBeyondTheKeptHashesIsSaidSo) {
  std::string many;
  for (size_t i = 0; i < text::StdInSummary::kMaxLineHashes; ++i) many += "l\r\n";
  LaunchRecord earlier = Base();
  earlier.stdin_summary = text::SummarizeStdIn(many + "a\r\n");
  LaunchRecord now = Base();
  now.stdin_summary = text::SummarizeStdIn(many + "b\r\n");
  EXPECT_EQ(text::LaunchChanges(now, &earlier, "e", {}).back(),
            "StdIn: 10001 lines, 30003 bytes -> 10001 lines, 30003 bytes, first difference after line 10000");
}

TEST(LaunchChanges, NamesSkippedRecordsAndAMissingOne) {
  const LaunchRecord now = Base();
  EXPECT_EQ(text::LaunchChanges(now, nullptr, "", {"b_RUN.json"}),
            (Lines{"Compared with: none (no earlier launch record)", "Skipped: b_RUN.json (not a readable launch record)"}));
  const LaunchRecord earlier = Base();
  EXPECT_EQ(text::LaunchChanges(now, &earlier, "a_RUN.json", {"b_RUN.json"}),
            (Lines{"Compared with: a_RUN.json", "Skipped: b_RUN.json (not a readable launch record)", "No differences"}));
}

}  // namespace
