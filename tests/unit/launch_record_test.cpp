/*
 * Tests the JSON form of a launch record and the summary of standard input stored in it. Sample
 * feeds both the round trip through WriteLaunchRecord and ReadLaunchRecord and the refusal test,
 * which damages the written text in one place per case. The summary tests build the expected
 * StdInSummary by hand, then compare it with SummarizeStdIn on the whole text and with a
 * StdInDigest that gets the same bytes in pieces, through Feed and Received, before Finish.
 */
#include "text/launch_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "text/json.h"

namespace {

using text::LaunchRecord;
using text::ReadLaunchRecord;
using text::WriteLaunchRecord;

// Holds the values that are hard to store: bytes that are not valid UTF-8, an empty parameter,
// quotes, and a CR LF inside an environment value. Time and origin stay unset, as in an older
// record, and the refusal test relies on that when it inserts those keys itself.
LaunchRecord Sample() {
  LaunchRecord record;
  record.stamp = "20261215_061503_042";
  record.command_line = "tarvel \"a b\" \xff";
  record.params = {"/opt/t/tarvel", "a b", "\xff", ""};
  record.environment = {"A=1", "LINES=x\r\ny", "BAD=\xc0\xaf"};
  record.context = {"Directory: /tmp", "Umask: 0022"};
  record.stdin_summary = text::SummarizeStdIn("x\r\ny\r\n");
  return record;
}

TEST(LaunchRecord, WritesValidJsonAndReadsItBackExactly) {
  LaunchRecord record = Sample();
  for (const bool timed : {false, true}) {
    SCOPED_TRACE(timed ? "with its time and origin" : "an older record without them");
    if (timed) {
      record.written_utc = INT64_C(1797364800123456789);
      record.origin = text::LaunchOrigin{.parent_program = "/usr/bin/ba\xffsh", .terminal = "/dev/pts/1"};
    }
    const std::string json = WriteLaunchRecord(record);
    EXPECT_TRUE(text::ParseJson(json).has_value());
    // The parameter that is the single byte 0xff can't be a JSON string, so it is stored as an
    // object with its base64: eight one bits give "/" and "w", and two "=" fill the group of four.
    EXPECT_NE(json.find("{\"base64\":\"/w==\"}"), std::string::npos);
    EXPECT_NE(json.find("\"LINES=x\\r\\ny\""), std::string::npos);
    EXPECT_EQ(ReadLaunchRecord(json), record);
    // The time sits at the start, so records are ordered without reading each whole.
    EXPECT_EQ(text::RecordTimeAtStart(json.substr(0, text::kRecordTimeBytes)), record.written_utc);
  }
}

TEST(LaunchRecord, UtcTimesGoBothWays) {
  const struct {
    // Nanoseconds since 1970, negative before it: -1 must round down to the last nanosecond of
    // 1969. The table also covers the leap day of 2000 and the end of 28 February 2100, a year
    // without one.
    int64_t ns;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000000000Z"},
      {INT64_C(1797364800123456789), "2026-12-15T20:00:00.123456789Z"},
      {INT64_C(951782400000000000), "2000-02-29T00:00:00.000000000Z"},
      {INT64_C(-1), "1969-12-31T23:59:59.999999999Z"},
      {INT64_C(4107542399999999999), "2100-02-28T23:59:59.999999999Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::FormatUtcTime(c.ns), c.text);
    EXPECT_EQ(text::ParseUtcTime(c.text), c.ns) << c.text;
  }
  // The form is strict: all nine decimals, the T, and a month and hour in range are required, so
  // hour 24 is refused as well.
  for (const char* bad : {"", "2026-12-15T20:00:00Z", "2026-13-15T20:00:00.000000000Z", "2026-12-15 20:00:00.000000000Z",
                          "2026-12-15T24:00:00.000000000Z", "2026-12-15T20:00:00.00000000xZ"}) {
    EXPECT_EQ(text::ParseUtcTime(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(text::RecordTimeAtStart("{\"format\":\"tarvel-launch-record\"}"), std::nullopt);
}

struct SummaryCase {
  const char* name;
  std::string text;
  uint64_t lines;
};

TEST(LaunchRecord, SumsUpStdInByItsLines) {
  const SummaryCase cases[] = {
      {"no input", "", 0},
      {"one empty line", "\r\n", 1},
      {"two lines", "ab\r\ncd\r\n", 2},
      {"a CR alone is inside a line", "a\rb\r\n", 1},
  };
  for (const SummaryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const text::StdInSummary summary = text::SummarizeStdIn(c.text);
    EXPECT_EQ(summary.lines, c.lines);
    EXPECT_EQ(summary.bytes, c.text.size());
    // One hash per line holds only while the input has no more than kMaxLineHashes lines.
    EXPECT_EQ(summary.line_hashes.size(), c.lines);
  }
  EXPECT_EQ(text::SummarizeStdIn("").sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// The summary fed while the input streams is the same however the input is cut, also where
// a CR and its LF arrive in different pieces.
TEST(LaunchRecord, SummaryFedInPiecesIsTheSummaryOfTheWhole) {
  // 64-bit FNV-1a, written out here so that the expected line hashes don't come from the code
  // under test. The cast matters where char is signed: a byte above 0x7f would otherwise flip the
  // upper bits too.
  auto fnv = [](std::string_view bytes) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return hash;
  };
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    // Names the kinds of line end found, also those that end no line. In "a\r\r\nb" the first CR
    // stands alone and the second belongs to a CR LF, hence mixed, and the b after them has no
    // end.
    const char* line_ends;
  } cases[] = {
      {"no input", "", {}, ""},
      {"lines", "ab\r\ncd\r\n", {"ab", "cd"}, "CR LF"},
      {"a CR at the end", "a\r", {"a\r"}, "CR"},
      {"CR before CR LF", "a\r\r\nb", {"a\r", "b"}, "mixed, none at the end"},
      {"empty lines", "\r\n\r\n", {"", ""}, "CR LF"},
      {"LF alone is inside a line", "x\ny\r\n", {"x\ny"}, "mixed"},
      {"no line end", "xy", {"xy"}, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    text::StdInSummary expected;
    expected.lines = c.lines.size();
    expected.bytes = c.text.size();
    expected.sha256 = text::Sha256Hex(c.text);
    for (const std::string& line : c.lines) expected.line_hashes.push_back(fnv(line));
    expected.line_ends = c.line_ends;
    EXPECT_EQ(text::SummarizeStdIn(c.text), expected);
    // The first and last cut make one piece empty, which must change nothing.
    for (size_t cut = 0; cut <= c.text.size(); ++cut) {
      text::StdInDigest digest;
      for (const std::string_view piece : {std::string_view(c.text).substr(0, cut), std::string_view(c.text).substr(cut)}) {
        digest.Feed(piece);
        digest.Received(piece);
      }
      EXPECT_EQ(digest.Finish(), expected) << "cut at " << cut;
    }
    // Here every CR LF is split between two calls.
    text::StdInDigest bytewise;
    for (const char ch : c.text) {
      bytewise.Feed(std::string_view(&ch, 1));
      bytewise.Received(std::string_view(&ch, 1));
    }
    EXPECT_EQ(bytewise.Finish(), expected);
  }
}

TEST(LaunchRecord, KeepsHashesOfTheFirstLinesOnly) {
  std::string many;
  for (size_t i = 0; i < text::StdInSummary::kMaxLineHashes + 5; ++i) many += "l\r\n";
  const text::StdInSummary summary = text::SummarizeStdIn(many);
  EXPECT_EQ(summary.lines, text::StdInSummary::kMaxLineHashes + 5);
  EXPECT_EQ(summary.line_hashes.size(), text::StdInSummary::kMaxLineHashes);
}

std::string Repeated(std::string_view unit, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// Past the lines whose hashes are kept, lines are still counted, however the input is cut
// around the last kept line and wherever a line end falls in the bytes after it.
TEST(LaunchRecord, CountsEveryLinePastTheKeptHashesHoweverCut) {
  constexpr size_t kKept = text::StdInSummary::kMaxLineHashes;
  const std::string kept = Repeated("l\r\n", kKept);
  // One step of the same hash, for the single byte of each kept line.
  const uint64_t l_hash = (0xcbf29ce484222325u ^ 'l') * 0x100000001b3u;
  const struct {
    const char* name;
    std::string after;
    // Counts a last line without CR LF too: "x\ny\r\n\n\n" gives "x\ny" and then "\n\n", so 2.
    uint64_t lines_after;
    const char* line_ends;
  } cases[] = {
      {"nothing more", "", 0, "CR LF"},
      {"one more line", "x\r\n", 1, "CR LF"},
      {"empty lines across words", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n", 9, "CR LF"},
      {"long lines and one unended", "abcdefg\r\nhijklmnopq\r\nr", 3, "CR LF, none at the end"},
      {"CR before CR LF, a CR at the end", "a\r\r\nb\r", 2, "mixed"},
      {"LF alone is inside a line", "x\ny\r\n\n\n", 2, "mixed"},
      {"more lines than a byte can count", Repeated("ab\r\n", 5000), 5000, "CR LF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = kept + c.after;
    text::StdInSummary expected;
    expected.lines = kKept + c.lines_after;
    expected.bytes = text.size();
    expected.sha256 = text::Sha256Hex(text);
    expected.line_hashes.assign(kKept, l_hash);
    expected.line_ends = c.line_ends;
    EXPECT_EQ(text::SummarizeStdIn(text), expected);
    // Each number is the offset where a piece ends, in rising order. The last must be the size of
    // the text, or its tail is never fed.
    auto fed = [&text](std::initializer_list<size_t> cuts) {
      text::StdInDigest digest;
      size_t from = 0;
      for (const size_t cut : cuts) {
        const std::string_view piece = std::string_view(text).substr(from, cut - from);
        digest.Feed(piece);
        digest.Received(piece);
        from = cut;
      }
      return digest.Finish();
    };
    // Starts four lines of three bytes before the end of the kept part, so cuts fall before,
    // inside and after the last kept CR LF.
    for (size_t cut = kept.size() - 12; cut <= std::min(text.size(), kept.size() + 40); ++cut) {
      EXPECT_EQ(fed({cut, text.size()}), expected) << "cut at " << cut;
      // Feeds the byte before the cut as a piece of its own. With the cut at kept.size(), that is
      // the LF of the last kept line, its CR having come in the piece before.
      EXPECT_EQ(fed({cut - 1, cut, text.size()}), expected) << "one byte at " << cut - 1;
    }
  }
}

// The kinds of line end are found wherever they fall in a longer input, also where a CR and
// its LF arrive in different pieces.
TEST(LaunchRecord, FindsLineEndsAnywhereInLongerInput) {
  const struct {
    const char* name;
    std::string end;
    const char* line_ends;
  } cases[] = {
      {"an LF", "\n", "LF, none at the end"},
      {"a CR LF", "\r\n", "CR LF, none at the end"},
      {"a CR", "\r", "CR, none at the end"},
      {"an LF after CR LF", "\r\n\n", "mixed, none at the end"},
      {"a CR before CR LF", "\r\r\n", "mixed, none at the end"},
      {"none", "", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Moves the line end through 24 offsets, so code that takes several bytes at once meets it at
    // different places in a block.
    for (size_t at = 0; at < 24; ++at) {
      const std::string text = std::string(at, 'x') + c.end + std::string(24, 'y');
      EXPECT_EQ(text::SummarizeStdIn(text).line_ends, c.line_ends) << "at " << at;
      for (size_t cut = 0; cut <= text.size(); ++cut) {
        text::StdInDigest digest;
        // Only Received is called, so line_ends must not depend on Feed. With a CR LF at 5 and the
        // cut at 6, the CR and LF arrive apart and must still count as one CR LF.
        digest.Received(std::string_view(text).substr(0, cut));
        digest.Received(std::string_view(text).substr(cut));
        EXPECT_EQ(digest.Finish().line_ends, c.line_ends) << "at " << at << ", cut at " << cut;
      }
    }
  }
}

struct ForeignCase {
  const char* name;
  std::string text;
};

// Anything but our own record, or a damaged one, is refused rather than half read.
TEST(LaunchRecord, RefusesForeignOrDamagedRecords) {
  const std::string good = WriteLaunchRecord(Sample());
  // Changes the first place where from occurs. If the writer no longer produces that text, find
  // returns npos and replace throws, so a case can't pass by testing an unchanged record.
  auto replaced = [&good](std::string_view from, std::string_view to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  std::string zeros = "0";
  // Together with the first zero this makes kMaxRecordValues + 1 values, so the list alone is over
  // the bound.
  for (size_t i = 0; i < text::kMaxRecordValues; ++i) zeros += ",0";
  const ForeignCase cases[] = {
      {"empty file", ""},
      {"not JSON", "stamp=1\r\n"},
      {"cut short", good.substr(0, good.size() / 2)},
      {"another program's JSON", "{\"name\":\"x\",\"version\":1}"},
      {"a newer format", replaced("\"version\":1", "\"version\":2")},
      {"params not a list", replaced("\"params\":[", "\"params\":{\"x\":[")},
      {"damaged base64", replaced("\"/w==\"", "\"/w=\"")},
      {"line hashes not hexadecimal", replaced("\"line_hashes\":\"", "\"line_hashes\":\"zzzzzzzzzzzzzzzz")},
      {"a JSON array", "[1,2]"},
      {"a time that is no time", replaced("\"stamp\":", "\"written_utc\":\"yesterday\",\"stamp\":")},
      {"an origin that is no object", replaced("\"stamp\":", "\"origin\":\"bash\",\"stamp\":")},
      {"an origin without its terminal", replaced("\"stamp\":", "\"origin\":{\"parent\":\"/bin/sh\"},\"stamp\":")},
      // Each value parsed costs far more than its text: a record can't hold more than its bound.
      {"more values than a record holds", replaced("\"params\":[", "\"extra\":[" + zeros + "],\"params\":[")},
  };
  for (const ForeignCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadLaunchRecord(c.text), std::nullopt);
  }
}

}  // namespace
