/*
 * Drives ReportModel through short scripts of cursor moves and edits, then compares the shown
 * text, the selection and the cursor. Steps are stored as functions in a table and run in order on
 * a fresh model for each row. Further tests look up the word around a place and edit a report
 * whose lines are only partly found. Places are a line and a byte offset in that line's own bytes,
 * which can differ from the offset in the shown text.
 */
#include "view/report_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using view::Pos;
using view::ReportModel;

namespace {

using Step = std::function<void(ReportModel&)>;

Step Type(std::string text) {
  // Captured by value, because the step runs long after this function's argument is gone.
  return [text](ReportModel& m) { m.InsertText(text); };
}
// With extend the anchor stays where it was, so two of these in a row, the second extending, make
// a selection.
Step At(size_t line, size_t byte, bool extend = false) {
  return [=](ReportModel& m) { m.SetCursor({line, byte}, extend); };
}
// KeyLeft returns a place and SetCursor moves there. The flag goes to both: without it a selection
// collapses to its start, so bytes 1 to 3 selected give 1, not the 2 that a step from the cursor
// would give.
const Step kLeft = [](ReportModel& m) { m.SetCursor(m.KeyLeft(false), false); };
const Step kRight = [](ReportModel& m) { m.SetCursor(m.KeyRight(false), false); };
const Step kShiftLeft = [](ReportModel& m) { m.SetCursor(m.KeyLeft(true), true); };
const Step kShiftRight = [](ReportModel& m) { m.SetCursor(m.KeyRight(true), true); };
const Step kBackspace = [](ReportModel& m) { m.Backspace(); };
const Step kDelete = [](ReportModel& m) { m.DeleteForward(); };
const Step kSelectAll = [](ReportModel& m) { m.SelectAll(); };

// The end of the range is exclusive, so LineCount() takes in the last line.
std::string All(const ReportModel& m) { return m.ShownLines(0, m.LineCount()); }

std::string Selected(const ReportModel& m) {
  std::string out;
  m.AppendSelected(out);
  return out;
}

struct Case {
  const char* name;
  std::string report;
  std::vector<Step> steps;
  std::string shown;     // the whole text afterwards, as shown
  std::string selected;  // the selection afterwards, as shown
  // In bytes of the report, not of the shown text: after "x\r\nP" with a value's CR LF the cursor
  // is at 4, though the two symbols make the shown text 8 bytes long.
  Pos cursor;
  // Byte offsets into the whole report. An LF listed here ends no line: in "x\r\nP\r\nQ" offset 2
  // keeps x and P on one line, while the later CR LF still splits.
  std::vector<size_t> value_breaks = {};  // LFs inside values, as the run names them
};

// Rows with undecodable bytes show that deleting works on the stored bytes: Backspace at 3 in a,
// FF, FE, b removes FE alone and leaves the cursor at 2, while the remaining FF shows as the three
// bytes of U+FFFD.
const Case kCases[] = {
    {"typing at the start", "abc", {Type("xy")}, "xyabc", "", {0, 2}},
    {"Right steps over a whole character, Delete takes it", "a\xc3\xa4" "b", {kRight, kDelete}, "ab", "", {0, 1}},
    {"Backspace takes one undecodable byte", "a\xff\xfe" "b", {At(0, 3), kBackspace}, "a\xef\xbf\xbd" "b", "", {0, 2}},
    {"Backspace takes a NUL", std::string("a\0b", 3), {At(0, 2), kBackspace}, "ab", "", {0, 1}},
    {"Backspace at a line start joins CR LF lines", "ab\r\ncd", {At(1, 0), kBackspace}, "abcd", "", {0, 2}},
    {"Delete at a line end joins lines", "ab\ncd\nef", {At(1, 2), kDelete}, "ab\ncdef", "", {1, 2}},
    {"Backspace at the very start does nothing", "ab", {kBackspace}, "ab", "", {0, 0}},
    {"Delete at the very end does nothing", "ab\n", {At(1, 0), kDelete}, "ab\n", "", {1, 0}},
    {"CR LF, CR and LF typed each start a line", "ab", {At(0, 1), Type("1\r\n2\r3\n4")}, "a1\n2\n3\n4b", "", {3, 1}},
    {"typing replaces a selection across lines", "ab\ncd\nef", {At(0, 1), At(2, 1, true), Type("X")}, "aXf", "", {0, 2}},
    {"Select All and Delete leave one empty line", "ab\ncd\n", {kSelectAll, kDelete}, "", "", {0, 0}},
    {"Select All covers every line as shown", std::string("a\0\nb\xff\r\n", 7), {kSelectAll},
     "a\xe2\x90\x80\nb\xef\xbf\xbd\n", "a\xe2\x90\x80\nb\xef\xbf\xbd\n", {2, 0}},
    {"Left collapses a selection to its start", "abcd", {At(0, 1), At(0, 3, true), kLeft}, "abcd", "", {0, 1}},
    {"Right collapses a selection to its end", "abcd", {At(0, 3), At(0, 1, true), kRight}, "abcd", "", {0, 3}},
    {"Left at the start and Right at the end stay", "a", {kLeft, At(0, 1), kRight}, "a", "", {0, 1}},
    {"Shift+Right across a line end selects the break", "ab\r\ncd", {At(0, 1), kShiftRight, kShiftRight},
     "ab\ncd", "b\n", {1, 0}},
    {"Shift+Left over a four-byte character", "a\xf0\x9f\x98\x80", {At(0, 5), kShiftLeft}, "a\xf0\x9f\x98\x80",
     "\xf0\x9f\x98\x80", {0, 1}},
    {"a place beyond a line is its end", "ab\ncd", {At(0, 99)}, "ab\ncd", "", {0, 2}},
    {"a place beyond the text is its end", "ab\ncd", {At(7, 0)}, "ab\ncd", "", {1, 2}},
    {"a selection from the middle of one line into another", "head\r\nmid\r\ntail", {At(0, 2), At(2, 2, true)},
     "head\nmid\ntail", "ad\nmid\nta", {2, 2}},
    {"a value's LF shows as its symbol and starts no line", "P: x\nParam 2: forged\r\nend", {},
     "P: x\xe2\x90\x8aParam 2: forged\nend", "", {0, 0}, {4}},
    {"a value's CR LF shows as two symbols", "x\r\nP\r\nQ", {At(1, 0), kShiftLeft}, "x\xe2\x90\x8d\xe2\x90\x8aP\nQ",
     "\n", {0, 4}, {2}},
    {"joining lines keeps a value's LF as it was", "a\nb\r\nc", {At(0, 3), kDelete}, "a\xe2\x90\x8a" "bc", "", {0, 3},
     {1}},
};

TEST(ReportModel, StepsGiveTheTextSelectionAndCursor) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto bytes = std::make_shared<const std::string>(c.report);
    ReportModel model;
    // SIZE_MAX lets the model find every line at once, so the steps can address any line.
    model.SetReport(bytes, *bytes, SIZE_MAX, c.value_breaks);
    for (const Step& step : c.steps) step(model);
    EXPECT_EQ(All(model), c.shown);
    EXPECT_EQ(Selected(model), c.selected);
    EXPECT_EQ(model.Cursor(), c.cursor);
    EXPECT_EQ(*bytes, c.report);  // edits never reach the report's bytes
  }
}

struct WordCase {
  const char* name;
  std::string line;
  // A byte offset between characters, so 3 in "foo bar" touches the end of foo and picks that
  // word, while 2 in "a  b" has a space on both sides.
  size_t at;
  std::string word;
};

const WordCase kWords[] = {
    {"letters, digits and underscore", "foo bar_1 baz", 5, "bar_1"},
    {"a click at a word's end", "foo bar", 3, "foo"},
    {"non-ASCII characters belong to words", "x \xc3\xa4\xc3\xb6z y", 4, "\xc3\xa4\xc3\xb6z"},
    {"between spaces, nothing", "a  b", 2, ""},
};

TEST(ReportModel, WordAroundAPlace) {
  for (const WordCase& c : kWords) {
    SCOPED_TRACE(c.name);
    auto bytes = std::make_shared<const std::string>(c.line);
    ReportModel model;
    model.SetReport(bytes, *bytes, SIZE_MAX);
    const auto [from, to] = model.WordAt({0, c.at});
    // The word runs from the first place up to, not including, the second; equal places give the
    // empty word.
    EXPECT_EQ(c.line.substr(from.byte, to.byte - from.byte), c.word);
  }
}

// Lines found in steps: the first screen's lines at once, the rest on request, and an edit
// first finds them all, so that it never lands in a line not found yet.
TEST(ReportModel, LinesAreFoundInStepsAndBeforeAnEdit) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\n";
  auto bytes = std::make_shared<const std::string>(text);
  ReportModel model;
  // A small first step leaves most of the text unindexed, which the checks below need.
  model.SetReport(bytes, *bytes, 100);
  EXPECT_FALSE(model.Complete());
  EXPECT_GT(model.LineCount(), 0u);
  // The bounds are loose because how many lines the first step finds is up to the model; 1001 is
  // the full count, with the empty line after the last LF.
  EXPECT_LT(model.LineCount(), 1001u);
  // The last line found so far is where an edit would go wrong if the lines after it were still
  // unknown.
  model.SetCursor({model.LineCount() - 1, 0}, false);
  model.InsertText("x");
  EXPECT_TRUE(model.Complete());
  // The typed x holds no line break, so the count is that of the untouched text.
  EXPECT_EQ(model.LineCount(), 1001u);
}

}  // namespace
