/*
 * Checks an index that finds the lines of a text in steps of limited size. Reset takes the text, a
 * length above which lines are listed, and the offsets of line feeds that belong to a value;
 * IndexSome is then called until it returns true, after which lines are read by number. Most texts
 * come from one table, and Check runs each with several step sizes and orders of asking, so the
 * result may depend on neither. The remaining tests look at the count while indexing is unfinished
 * and at the list of long lines.
 */
#include "text/line_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using text::LineIndex;

namespace {

// value_breaks holds byte offsets of LFs that end no line. In "a\nb\nc" with {1}, the LF at 1
// stays inside the first line and the one at 3 ends it, giving "a\nb" and "c".
struct Case {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
  std::vector<size_t> value_breaks = {};
};

// Even lines end in LF and odd ones in CR LF, so both kinds are mixed throughout a long text.
std::string Numbered(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += "line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  return text;
}

std::vector<std::string> NumberedLines(size_t count) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i) lines.push_back("line " + std::to_string(i));
  // The numbered text ends with a break, which leaves one more, empty line after it.
  lines.emplace_back();
  return lines;
}

// More than three strides and no whole number of them, so lookups cross several checkpoints and
// also end in a partly filled stretch.
const size_t kMany = 3 * LineIndex::kStride + 7;

// Lines each holding a value with a line feed (a CR LF in every other one), as a report
// writes a variable "NAME=ok<LF>PATH=/evil": the LFs the writer names stay in their line.
struct Forged {
  std::string text;
  std::vector<size_t> breaks;
  std::vector<std::string> lines;
};
Forged ForgedValues(size_t count) {
  Forged f;
  for (size_t i = 0; i < count; ++i) {
    const std::string inner = i % 2 ? "\r\n" : "\n";
    const std::string line = "V" + std::to_string(i) + "=ok" + inner + "PATH=/evil";
    // The offset counts from the start of the whole text, so it is taken before the line is
    // appended, and it is that of the LF even when a CR precedes it. The first line,
    // "V0=ok\nPATH=/evil", gives 5; with its CR LF it takes 18 bytes, so the second, whose LF is
    // at 6, gives 24.
    f.breaks.push_back(f.text.size() + line.find('\n'));
    f.text += line + "\r\n";
    f.lines.push_back(line);
  }
  f.lines.emplace_back();
  return f;
}
// Must stay above kCases, which copies from it: objects in one source file are initialised in the
// order they are defined.
const Forged kForged = ForgedValues(kMany);

const Case kCases[] = {
    {"empty text is one empty line", "", {""}},
    {"no break", "abc", {"abc"}},
    {"final break leaves an empty last line", "a\n", {"a", ""}},
    {"CR LF is one break", "a\r\nb", {"a", "b"}},
    {"lone CR stays in its line", "a\rb\r", {"a\rb\r"}},
    {"CR CR LF keeps one CR", "a\r\r\n", {"a\r", ""}},
    {"blank lines", "\n\n", {"", "", ""}},
    {"NUL and high bytes are line bytes", std::string("a\0\xff\n", 4), {std::string("a\0\xff", 3), ""}},
    {"lines across checkpoints", Numbered(kMany), NumberedLines(kMany)},
    {"a value's LF starts no line", "a\nb\nc", {"a\nb", "c"}, {1}},
    {"a value's CR LF starts no line", "x\r\nP\r\nQ", {"x\r\nP", "Q"}, {2}},
    {"a value's LF at the very end", "ab\n", {"ab\n"}, {2}},
    {"a value of line feeds only", "v=\n\n\n\r\nw", {"v=\n\n\n", "w"}, {2, 3, 4}},
    {"values' LFs across checkpoints", kForged.text, kForged.lines, kForged.breaks},
};

// Every line, asked for in the order given, from an index built in steps of step bytes.
void Check(const Case& c, size_t step, const std::vector<size_t>& order) {
  LineIndex index;
  index.Reset(c.text, SIZE_MAX, c.value_breaks);
  // Bounds the loop: each unfinished call has to use up at least one byte, so there can't be more
  // of them than bytes. An empty text must be done on the first call.
  size_t steps = 0;
  while (!index.IndexSome(step)) ASSERT_LE(++steps, c.text.size()) << c.name;
  ASSERT_EQ(index.LineCount(), c.lines.size()) << c.name;
  for (size_t n : order)
    EXPECT_EQ(index.Line(n), c.lines[n]) << c.name << ", line " << n << ", step " << step;
}

}  // namespace

TEST(LineIndex, FindsEveryLineInAnyOrderAndAnyStep) {
  for (const Case& c : kCases) {
    std::vector<size_t> forward, backward, jumping;
    for (size_t n = 0; n < c.lines.size(); ++n) forward.push_back(n);
    backward.assign(forward.rbegin(), forward.rend());
    for (size_t n = 0; n < c.lines.size(); n += 7) jumping.push_back((n * 31) % c.lines.size());
    // A step of 1 separates every CR from its LF, 5 stops at changing places within lines, and the
    // last is far larger than the short texts.
    for (size_t step : {size_t{1}, size_t{5}, size_t{1} << 20}) {
      Check(c, step, forward);
      Check(c, step, backward);
      Check(c, step, jumping);
    }
  }
}

TEST(LineIndex, CountsOnlyFinishedLinesWhileIndexing) {
  LineIndex index;
  const std::string text = "ab\ncd\nef";
  index.Reset(text);
  EXPECT_EQ(index.LineCount(), 0u);
  // Four bytes reach "ab\nc": the first line is finished and readable, while the begun "c" is not
  // counted yet.
  EXPECT_FALSE(index.IndexSome(4));
  EXPECT_EQ(index.LineCount(), 1u);
  EXPECT_EQ(index.Line(0), "ab");
  EXPECT_TRUE(index.IndexSome(100));
  EXPECT_EQ(index.LineCount(), 3u);
  EXPECT_EQ(index.Line(2), "ef");
}

TEST(LineIndex, ListsLinesLongerThanAsked) {
  struct LongCase {
    const char* name;
    std::string text;
    size_t long_line;
    std::vector<LineIndex::LongLine> long_lines;
  };
  // A line is listed as its number and length, and only when strictly longer than long_line. With
  // 3, "aaa\r\n" is left out; counting its CR would make it 4 and list it wrongly.
  const LongCase cases[] = {
      {"none asked for", "aaaa\nbb", SIZE_MAX, {}},
      {"longer only, not as long", "aaaa\nbbb\ncc", 3, {{0, 4}}},
      {"CR LF is no part of the length", "aaa\r\nbbbb\r\n", 3, {{1, 4}}},
      {"last line without a break", "a\nbbbbb", 3, {{1, 5}}},
      {"empty lines never", "\n\n", 0, {}},
  };
  for (const LongCase& c : cases) {
    for (size_t step : {size_t{1}, size_t{1} << 20}) {
      LineIndex index;
      index.Reset(c.text, c.long_line);
      while (!index.IndexSome(step)) {
      }
      index.IndexSome(step);  // asking again after the end adds nothing
      EXPECT_EQ(index.LongLines(), c.long_lines) << c.name << ", step " << step;
    }
  }
}
