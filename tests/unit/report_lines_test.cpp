/*
 * Applies line edits to ReportLines and compares the resulting lines with those expected. Each
 * table row resets the lines, indexes one step, makes its edits in order and only then indexes the
 * rest, so edits meet a partly indexed text. A second test follows the list of long lines as edits
 * change their lengths and numbers.
 */
#include "text/report_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using text::ReportLines;

namespace {

struct Edit {
  // Counted in the text as earlier edits left it: after a, x, y, z, d, the edit {2, 2, {"Q"}}
  // replaces y and z.
  size_t first;
  size_t count;
  std::vector<std::string> lines;
};

struct Case {
  const char* name;
  std::string text;
  std::vector<Edit> edits;
  // Left empty for the long text, whose expected lines the test builds itself.
  std::vector<std::string> lines;
};

// The last LF starts one more, empty line, so Lines(1000) has 1001 lines.
std::string Lines(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += std::to_string(i) + "\n";
  return text;
}

const Case kCases[] = {
    {"no edit", "a\nb", {}, {"a", "b"}},
    {"one line rewritten", "a\nb\nc", {{1, 1, {"B"}}}, {"a", "B", "c"}},
    {"the same line rewritten again", "a\nb\nc", {{1, 1, {"B"}}, {1, 1, {"BB"}}}, {"a", "BB", "c"}},
    {"a line split in two", "a\nbc\nd", {{1, 1, {"b", "c"}}}, {"a", "b", "c", "d"}},
    {"lines joined", "a\nb\nc\nd", {{1, 2, {"bc"}}}, {"a", "bc", "d"}},
    {"first and last lines", "a\nb\nc", {{0, 1, {"A"}}, {2, 1, {"C"}}}, {"A", "b", "C"}},
    {"everything replaced by one line", "a\nb\nc", {{0, 3, {"x"}}}, {"x"}},
    {"everything removed leaves one empty line", "a\nb", {{0, 2, {}}}, {""}},
    {"edits into an edited piece",
     "a\nb\nc\nd",
     {{1, 2, {"x", "y", "z"}}, {2, 2, {"Q"}}},
     {"a", "x", "Q", "d"}},
    {"edit far into a long text", Lines(1000), {{700, 1, {"seven hundred"}}}, {}},
};

}  // namespace

TEST(ReportLines, EditsLayOverTheOriginalLines) {
  for (const Case& c : kCases) {
    const std::string original = c.text;
    ReportLines lines;
    lines.Reset(c.text);
    lines.IndexSome(1);  // edits work before the whole text is indexed
    for (const Edit& edit : c.edits) lines.Replace(edit.first, edit.count, edit.lines);
    while (!lines.IndexSome(1)) {
    }
    std::vector<std::string> expected = c.lines;
    if (expected.empty()) {
      for (size_t i = 0; i < 1000; ++i) expected.push_back(i == 700 ? "seven hundred" : std::to_string(i));
      expected.emplace_back();
    }
    ASSERT_EQ(lines.LineCount(), expected.size()) << c.name;
    for (size_t n = 0; n < expected.size(); ++n)
      EXPECT_EQ(lines.Line(n), expected[n]) << c.name << ", line " << n;
    EXPECT_EQ(c.text, original) << c.name;
    EXPECT_EQ(lines.Edited(), !c.edits.empty()) << c.name;
  }
}

TEST(ReportLines, LongLinesFollowTheEdits) {
  ReportLines lines;
  const std::string text = "aaaa\nb\ncccc\nd\neeee";
  lines.Reset(text, 3);
  lines.Replace(1, 1, {"bbbbb", "x"});  // a long line written, a line added before the others
  lines.Replace(3, 1, {"c"});           // an original long line shortened
  const std::vector<text::LineIndex::LongLine> expected = {{0, 4}, {1, 5}, {5, 4}};
  EXPECT_EQ(lines.LongLines(), expected);
}
