/*
 * Checks the text form of an index of launch records: a header line, then one tab-separated line
 * per entry. Entries are written and read back and must come out equal, while hand-built text
 * shows what the reader refuses. The header gives the byte offset where the body ends; lines
 * appended later stand after it and are read too. Other tests cover how an entry is derived from a
 * record, sorted, and checked against a folder's listing. The tests share no state, only the
 * helpers Index and Entry.
 */
#include "text/launch_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using text::LaunchIndexEntry;

// An index's text by hand: its first line, a body, and lines appended after it.
std::string Index(const std::string& body, const std::string& appended = "") {
  // The first line is 37 bytes: 22 of text, 13 digits and CR LF. The number is an offset from the
  // start of the text, so it counts the first line but not what is appended: a 25-byte body gives
  // 0000000000062.
  std::string end = std::to_string(37 + body.size());
  return "tarvel-launch-index 1 " + std::string(13 - end.size(), '0') + end + "\r\n" + body + appended;
}

// The name is also the whole stamp, so tests can tell entries apart by stamp alone.
LaunchIndexEntry Entry(std::string name, int64_t written) {
  return LaunchIndexEntry{.file_name = name + "_RUN.json", .stamp = name, .written_ns = written};
}

TEST(LaunchIndex, EntriesComeBackByteForByte) {
  // The explicit length 12 lets parent_program hold a NUL, where a plain C string would end. The
  // terminal is literal text that looks like escapes: it must come back as six characters, not as
  // A and a tab.
  std::vector<LaunchIndexEntry> entries = {
      {.file_name = "20261215_061503_042_RUN.json",
       .stamp = "20261215_061503_042",
       .written_ns = INT64_C(1797315303042123456),
       .parent_program = "/usr/bin/bash",
       .terminal = "/dev/pts/1",
       .desktop_entry = "/usr/share/applications/tarvel.desktop",
       .command = "tarvel a 'b c'"},
      // Every byte a field may hold: separators, line ends, escapes, control and non-UTF-8 bytes.
      {.file_name = "odd\xff name_RUN.json",
       .stamp = "",
       .written_ns = -5,
       .parent_program = std::string("a\tb\nc\rd\\e\x01\x7f\0f", 12),
       .terminal = "\\x41\\t",
       .desktop_entry = "\xc3\xa9t\xc3\xa9",
       .command = "\xe2\x82"},
      Entry("x", INT64_MAX),
      text::UnreadableEntry("foreign_RUN.json", 3),
      Entry("y", INT64_MIN + 1),
  };
  const std::string text = text::WriteLaunchIndex(entries);
  // The header and five entries make six. The line ends inside parent_program must not add to
  // this, so they have to be written as escapes.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 6) << "every line ends CR LF, and nothing else holds a CR";
  EXPECT_TRUE(text.starts_with("tarvel-launch-index 1 "));
  EXPECT_EQ(text::ReadLaunchIndex(text), entries);
  EXPECT_EQ(text::LaunchIndexBodyEnd(text), text.size());
  // An index without entries reads as a present but empty vector, while refused text gives no
  // value at all.
  EXPECT_EQ(text::ReadLaunchIndex(text::WriteLaunchIndex({})), std::vector<LaunchIndexEntry>{});
  EXPECT_EQ(text::WriteLaunchIndex({}), Index(""));
  // Lines appended after the body are entries too, and can be read on their own.
  std::string appended;
  for (const auto& entry : entries) appended += text::LaunchIndexLine(entry);
  EXPECT_EQ(text::ReadLaunchIndexLines(appended), entries);
  EXPECT_EQ(text::ReadLaunchIndex(text::WriteLaunchIndex({}) + appended), entries);
  // Appending leaves the header as it was, so the body still ends right after the first line.
  EXPECT_EQ(text::LaunchIndexBodyEnd(text::WriteLaunchIndex({}) + appended), 37u);
  for (const auto& entry : entries) EXPECT_LE(text::LaunchIndexLine(entry).size(), text::kIndexLineBytes);
}

// The first entry with a file name wins: the later line for a, with time 9 and another command, is
// dropped without making the text invalid.
TEST(LaunchIndex, ANameAppendedAgainIsLeftOut) {
  LaunchIndexEntry again = Entry("a", 9);
  again.command = "appended";
  const std::string text = text::WriteLaunchIndex({Entry("a", 1), Entry("b", 2)}) +
                           text::LaunchIndexLine(Entry("c", 3)) + text::LaunchIndexLine(again);
  EXPECT_EQ(text::ReadLaunchIndex(text), (std::vector<LaunchIndexEntry>{Entry("a", 1), Entry("b", 2), Entry("c", 3)}));
}

TEST(LaunchIndex, TheLongestEntryFitsItsLineBound) {
  // A control byte grows when escaped, so fields filled with it to their limits make a very long
  // line. _RUN.json is 9 bytes, which brings the file name to exactly kIndexFieldBytes.
  const LaunchIndexEntry longest{.file_name = std::string(text::kIndexFieldBytes - 9, '\x01') + "_RUN.json",
                                 .stamp = std::string(text::kIndexFieldBytes, '\x01'),
                                 .written_ns = INT64_MIN + 1,
                                 .parent_program = std::string(text::kIndexFieldBytes, '\x01'),
                                 .terminal = std::string(text::kIndexFieldBytes, '\x01'),
                                 .desktop_entry = std::string(text::kIndexFieldBytes, '\x01'),
                                 .command = std::string(text::kIndexCommandBytes, '\x01')};
  const std::string line = text::LaunchIndexLine(longest);
  EXPECT_LE(line.size(), text::kIndexLineBytes);
  EXPECT_EQ(text::ReadLaunchIndexLines(line), std::vector<LaunchIndexEntry>{longest});
}

TEST(LaunchIndex, AnyOtherTextIsNoIndex) {
  const std::string good = "R\ta_RUN.json\ta\t5\t\t\t\tcmd\r\n";
  // The entry that the cases below alter must itself be accepted, in the body and appended, or
  // their refusals would prove nothing.
  ASSERT_TRUE(text::ReadLaunchIndex(Index(good)));
  ASSERT_TRUE(text::ReadLaunchIndex(Index("", good)));
  // One bad line refuses the whole text, in the body or after it. Index(good) would say 62: 36
  // falls between the first line's CR and LF, 40 three bytes into the entry. In the LF-only case
  // 36 is the true length of the first line, so the offset is not what is wrong there.
  // 9223372036854775808 is one more than int64_t holds, and the two overlong fields pass their
  // limits by one byte.
  const std::string cases[] = {
      "",
      "tarvel-launch-index 2 0000000000037\r\n" + good,
      "tarvel-launch-index 1\r\n" + good,
      "tarvel-launch-index 1 0000000000036\nR\ta_RUN.json\ta\t5\t\t\t\tcmd\n",  // lines ending LF alone
      Index("R\ta_RUN.json\ta\t5\t\t\t\tcmd\n"),
      Index(good, "R\ta_RUN.json\tb\t5\t\t\t\tcmd\n"),
      "tarvel-launch-index 1 00000000000x7\r\n" + good,
      "tarvel-launch-index 1 0000000000036\r\n" + good,         // the body ends inside the first line
      "tarvel-launch-index 1 0000000000040\r\n" + good,         // ... inside an entry's line
      "tarvel-launch-index 1 0000000000999\r\n" + good,         // ... beyond the end
      Index(good).substr(0, 30),
      Index("R\ta_RUN.json\ta\t5\t\t\t\tcmd"),        // cut: no line end
      Index("R\ta_RUN.json\ta\t5\t\t\tcmd\r\n"),         // a field short
      Index("R\ta_RUN.json\ta\t5\t\t\t\tcmd\tx\r\n"),    // a field more
      Index("R\ta_RUN.json\ta\t\t\t\t\tcmd\r\n"),        // no time
      Index("R\ta_RUN.json\ta\t5x\t\t\t\tcmd\r\n"),
      Index("R\ta_RUN.json\ta\t99999999999999999999\t\t\t\tcmd\r\n"),
      Index("R\ta_RUN.json\ta\t9223372036854775808\t\t\t\tcmd\r\n"),
      Index("R\ta_RUN.json\ta\t+5\t\t\t\tcmd\r\n"),
      Index("R\ta_RUN.json\ta\t5\t\\q\t\t\tcmd\r\n"),     // unknown escape
      Index("R\ta_RUN.json\ta\t5\t\\x4\t\t\tcmd\r\n"),   // cut escape
      Index("R\ta_RUN.json\ta\t5\t\\xZZ\t\t\tcmd\r\n"),
      Index("R\ta_RUN.json\ta\t5\t\\\t\t\tcmd\r\n"),     // lone backslash
      Index("R\ta_RUN.json\ta\t5\tx\ry\t\t\tcmd\r\n"),   // a raw control byte
      Index("R\ta_RUN.txt\ta\t5\t\t\t\tcmd\r\n"),        // no record's name
      Index("R\t_RUN.json\ta\t5\t\t\t\tcmd\r\n"),
      Index("R\t../a_RUN.json\ta\t5\t\t\t\tcmd\r\n"),
      Index("R\tx\\a_RUN.json\ta\t5\t\t\t\tcmd\r\n"),
      Index("R\tC:a_RUN.json\ta\t5\t\t\t\tcmd\r\n"),
      Index("\r\n"),
      Index(good, "R\ta_RUN.json"),                      // an appended line cut
      Index("R\ta_RUN.json\ta\t5\t\t\t\t" + std::string(text::kIndexCommandBytes + 1, 'c') + "\r\n"),
      Index("R\ta_RUN.json\ta\t5\t" + std::string(text::kIndexFieldBytes + 1, 'p') + "\t\t\tcmd\r\n"),
      Index("a_RUN.json\ta\t5\t\t\t\tcmd\r\n"),      // no mark
      Index("X\ta_RUN.json\ta\t5\t\t\t\tcmd\r\n"),
      "{\"format\":\"tarvel-launch-record\"}\n",
  };
  for (const std::string& text : cases) EXPECT_FALSE(text::ReadLaunchIndex(text)) << text;
}

TEST(LaunchIndex, TooManyEntriesOrBytesAreNoIndex) {
  std::vector<LaunchIndexEntry> entries;
  // The loop includes kMaxIndexEntries itself, so it makes one entry too many; popping one later
  // leaves exactly the limit, which is accepted. Numbered names keep the entries distinct, since a
  // repeated name can be left out on reading.
  for (size_t i = 0; i <= text::kMaxIndexEntries; ++i) entries.push_back(Entry(std::to_string(i), 0));
  std::string text = text::WriteLaunchIndex(entries);
  EXPECT_FALSE(text::ReadLaunchIndex(text));
  entries.pop_back();
  text = text::WriteLaunchIndex(entries);
  EXPECT_EQ(text::ReadLaunchIndex(text)->size(), text::kMaxIndexEntries);
  text.resize(text::kMaxIndexBytes + 1, '\n');
  EXPECT_FALSE(text::ReadLaunchIndex(text));
}

TEST(LaunchIndex, EntryOfARecordKeepsItsOriginDesktopEntryAndShortCommand) {
  text::LaunchRecord record{.origin = text::LaunchOrigin{.parent_program = "/usr/bin/gnome-shell", .terminal = ""},
                            .stamp = "20261215_061503_042",
                            .command_line = "tarvel %U",
                            .environment = {"GIO_LAUNCHED_DESKTOP_FILE_PID=12", "GIO_LAUNCHED_DESKTOP_FILE=/a.desktop",
                                            "GIO_LAUNCHED_DESKTOP_FILE=/b.desktop"}};
  // Of two variables with the same name the first wins, hence /a.desktop. The _PID variable stands
  // before both and must not be taken for them, though its name starts the same way.
  EXPECT_EQ(text::IndexEntryOf("20261215_061503_042_RUN.json", record, 7),
            (LaunchIndexEntry{.file_name = "20261215_061503_042_RUN.json",
                              .stamp = "20261215_061503_042",
                              .written_ns = 7,
                              .parent_program = "/usr/bin/gnome-shell",
                              .desktop_entry = "/a.desktop",
                              .command = "tarvel %U"}));
  record.origin.reset();  // an older version's record
  record.environment.clear();
  const LaunchIndexEntry old = text::IndexEntryOf("x_RUN.json", record, 7);
  EXPECT_EQ(old.parent_program, "");
  EXPECT_EQ(old.desktop_entry, "");
}

// An inherited GIO_LAUNCHED_DESKTOP_FILE names an earlier launch's entry, not this one's.
TEST(LaunchIndex, OnlyTheLaunchsOwnDesktopEntryIsNamed) {
  const std::string file = "GIO_LAUNCHED_DESKTOP_FILE=/my.desktop";
  // The context lines decide, not the pid: with pid 12 and no context the entry is named, with pid
  // 12 and a line calling it another launch's it is not. A line saying the file could not be read
  // does not take the name away.
  const struct {
    const char* what;
    std::vector<std::string> environment;
    std::vector<std::string> context;
    std::string expected;
  } cases[] = {
      {"its pid, no context", {file, "GIO_LAUNCHED_DESKTOP_FILE_PID=12"}, {}, "/my.desktop"},
      {"no context: the record can't tell", {file}, {}, "/my.desktop"},
      {"no pid: the context says another launch's", {file},
       {"Desktop entry: /my.desktop is another launch's, not read (no pid given; this process is 41, its parent 40)"}, ""},
      {"the context says another launch's", {"GIO_LAUNCHED_DESKTOP_FILE_PID=12", file},
       {"Parent: pid 40, /bin/bash", "Desktop entry: /my.desktop is another launch's, not read (its pid 12; this process is 41, its parent 40)"},
       ""},
      {"the context says the parent's", {file, "GIO_LAUNCHED_DESKTOP_FILE_PID=40"},
       {"Desktop entry: /my.desktop (named by the launcher for its parent)"}, "/my.desktop"},
      {"the context could not read it, yet it was its own", {file, "GIO_LAUNCHED_DESKTOP_FILE_PID=41"},
       {"Desktop entry: /my.desktop cannot be read (it could not be read)"}, "/my.desktop"},
      {"an empty name", {"GIO_LAUNCHED_DESKTOP_FILE=", "GIO_LAUNCHED_DESKTOP_FILE_PID=1"}, {}, ""},
  };
  for (const auto& c : cases) {
    const text::LaunchRecord record{.stamp = "20261215_061503_042", .environment = c.environment, .context = c.context};
    EXPECT_EQ(text::OwnDesktopEntry(record), c.expected) << c.what;
    // The index has to follow the same rule as OwnDesktopEntry, so both are held to one expected
    // value.
    EXPECT_EQ(text::IndexEntryOf("20261215_061503_042_RUN.json", record, 7).desktop_entry, c.expected) << c.what;
  }
}

TEST(LaunchIndex, ShortCommandEndsOnACharacter) {
  // The dots take three bytes of the limit, so a command that is too long keeps at most this many
  // of its own.
  const size_t keep = text::kIndexCommandBytes - 3;
  const std::string euro = "\xe2\x82\xac";
  // The euro sign is three bytes. After keep - 1 letters only its first byte would fit, so it is
  // dropped and the result ends one byte under the limit; after keep - 3 letters it fits exactly.
  const struct {
    std::string command;
    std::string expected;
  } cases[] = {
      {"", ""},
      {std::string(text::kIndexCommandBytes, 'a'), std::string(text::kIndexCommandBytes, 'a')},
      {std::string(text::kIndexCommandBytes + 1, 'a'), std::string(keep, 'a') + "..."},
      // A character across the cut goes whole; bytes that are no character are cut as bytes.
      {std::string(keep - 1, 'a') + euro + "tail", std::string(keep - 1, 'a') + "..."},
      {std::string(keep - 3, 'a') + euro + "tail", std::string(keep - 3, 'a') + euro + "..."},
      {std::string(keep - 1, 'a') + "\xff\xfe\xfd" + std::string(9, 'b'), std::string(keep - 1, 'a') + "\xff..."},
  };
  for (const auto& c : cases) {
    const std::string got = text::ShortCommand(c.command);
    EXPECT_EQ(got, c.expected);
    EXPECT_LE(got.size(), text::kIndexCommandBytes);
  }
}

TEST(LaunchIndex, NewestFirstByTimeThenName) {
  // b and c tie at 5 and the greater name goes first, so c precedes b. The negative time sorts as
  // a number, last.
  std::vector<LaunchIndexEntry> entries = {Entry("b", 5), Entry("a", 9), Entry("c", 5), Entry("d", -1)};
  text::SortNewestFirst(entries);
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.stamp);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "b", "d"}));
}

TEST(LaunchIndex, AListingTellsWhatIsGoneAndWhatIsNew) {
  // kept follows the order of the entries, unlisted that of the listing. unlisted holds names the
  // folder has but the index lacks, each once: b, a, b gives b, a. stale is set when an entry is
  // dropped or a name lacks one; a different order alone does not set it. The own file is not
  // reported as unlisted, yet an entry for it is dropped and makes the index stale.
  const struct {
    const char* what;
    std::vector<std::string> indexed;
    std::vector<std::string> listed;
    std::string own;
    std::vector<std::string> kept;
    std::vector<std::string> unlisted;
    bool stale;
  } cases[] = {
      {"same", {"a", "b"}, {"b_RUN.json", "a_RUN.json"}, "", {"a", "b"}, {}, false},
      {"empty", {}, {}, "", {}, {}, false},
      {"one gone", {"a", "b", "c"}, {"c_RUN.json", "a_RUN.json"}, "", {"a", "c"}, {}, true},
      {"one new", {"a"}, {"a_RUN.json", "n_RUN.json"}, "", {"a"}, {"n_RUN.json"}, true},
      {"own left out", {"a"}, {"a_RUN.json", "o_RUN.json"}, "o_RUN.json", {"a"}, {}, false},
      {"own indexed", {"a", "o"}, {"a_RUN.json", "o_RUN.json"}, "o_RUN.json", {"a"}, {}, true},
      {"all gone", {"a", "b"}, {}, "", {}, {}, true},
      {"none indexed", {}, {"b_RUN.json", "a_RUN.json", "b_RUN.json"}, "", {}, {"b_RUN.json", "a_RUN.json"}, true},
  };
  for (const auto& c : cases) {
    std::vector<LaunchIndexEntry> entries;
    for (const std::string& name : c.indexed) entries.push_back(Entry(name, 1));
    const text::IndexCheck check = text::CheckLaunchIndex(entries, c.listed, c.own);
    std::vector<std::string> kept;
    for (const auto& entry : check.kept) kept.push_back(entry.stamp);
    EXPECT_EQ(kept, c.kept) << c.what;
    EXPECT_EQ(check.unlisted, c.unlisted) << c.what;
    EXPECT_EQ(check.stale, c.stale) << c.what;
  }
}

}  // namespace

namespace {

// Only what starts as a record of any version is worth reading whole.
TEST(LaunchIndex, OnlyARecordsStartIsReadWhole) {
  text::LaunchRecord record{.stamp = "s"};
  const std::string older = text::WriteLaunchRecord(record);
  record.written_utc = 5;
  record.origin = text::LaunchOrigin{};
  const std::string newer = text::WriteLaunchRecord(record);
  // Only the first kRecordStartBytes are passed, so they must be enough to recognise a record,
  // with or without a written time and origin.
  for (const std::string& yes : {older, newer}) EXPECT_TRUE(text::MayBeLaunchRecord(yes.substr(0, text::kRecordStartBytes)));
  // The right format name is not enough: a one-line text holding nothing else is refused, and so
  // are the first 20 bytes of a real record.
  for (const std::string no : {std::string(), std::string("not json"), std::string("{\"format\":\"tarvel-launch-record\"}"),
                               std::string("{\r\n\"format\":\"another\","), std::string(40, '\0'), newer.substr(0, 20)}) {
    EXPECT_FALSE(text::MayBeLaunchRecord(no)) << no;
  }
}

}  // namespace
