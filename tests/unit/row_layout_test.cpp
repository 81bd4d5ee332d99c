#include "view/row_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using view::Pos;
using view::ReportModel;
using view::Row;
using view::RowLayout;

namespace {

constexpr size_t kHuge = ReportModel::kHugeLine;
constexpr size_t kRowBytes = 8000;
std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A long line of three rows of kRowBytes.
const std::string kLong(2 * kRowBytes + 700, 'x');

// The model and its rows, with a toolkit stand-in that wraps short lines every 10 bytes.
struct Fixture {
  explicit Fixture(std::string text)
      : bytes(std::make_shared<const std::string>(std::move(text))),
        layout(model, {[this](size_t line) { return model.Line(line).size() / 10 + 1; },
                       [](Pos pos) { return pos.byte / 10; }}) {
    model.SetReport(bytes, *bytes, SIZE_MAX);
    layout.SetRowBytes(kRowBytes);
  }
  std::shared_ptr<const std::string> bytes;
  ReportModel model;
  RowLayout layout;
};

struct RowsCase {
  const char* name;
  std::string text;
  std::vector<Row> rows;          // every row, in order
  std::vector<long long> values;  // the scroll bar's value of each
};

const RowsCase kRowsCases[] = {
    {"short lines, one wrapped by its toolkit", "ab\n0123456789012\nc",
     {{0, 0}, {1, 0}, {1, 1}, {2, 0}},
     {0, 1, 1, 2}},
    {"a long line between short ones: a step for each of its rows", "a\n" + kLong + "\nb",
     {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 0}},
     {0, 1, 2, 3, 4}},
    {"two long lines, a wrapped short line after", kLong + "\n" + kLong + "\n0123456789ab",
     {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}},
     {0, 1, 2, 3, 4, 5, 6, 6}},
};

// Next and Previous walk the same rows both ways; a value leads back to its row (the first
// row of a wrapped short line, which the scroll bar counts as one step).
TEST(RowLayout, RowsWalkBothWaysAndMapToScrollValues) {
  for (const RowsCase& c : kRowsCases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.text);
    std::vector<Row> forward{{0, 0}};
    for (Row row; f.layout.Next(row);) forward.push_back(row);
    EXPECT_EQ(forward, c.rows);
    std::vector<Row> back{c.rows.back()};
    for (Row row = c.rows.back(); f.layout.Previous(row);) back.insert(back.begin(), row);
    EXPECT_EQ(back, c.rows);
    for (size_t i = 0; i < c.rows.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(f.layout.ValueOf(c.rows[i]), c.values[i]);
      const Row back_from_value = f.layout.RowOfValue(c.values[i]);
      EXPECT_EQ(back_from_value.line, c.rows[i].line);
      if (f.layout.Huge(c.rows[i].line)) EXPECT_EQ(back_from_value, c.rows[i]);
    }
  }
}

struct StartCase {
  const char* name;
  std::string line;
  std::vector<size_t> starts;  // where each row starts, then the line's size
};

const StartCase kStartCases[] = {
    {"ASCII: every kRowBytes", kLong, {0, kRowBytes, 2 * kRowBytes, kLong.size()}},
    {"a row does not start inside a two-byte character", "a" + Repeat("\xc3\xa4", kRowBytes + 1000),
     {0, kRowBytes - 1, 2 * kRowBytes - 1, 2 * kRowBytes + 2001}},
};

// Long lines are cut at character starts, so a row's text decodes on its own.
TEST(RowLayout, LongLinesAreCutAtCharacterStarts) {
  for (const StartCase& c : kStartCases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.line.size(), kHuge);
    Fixture f(c.line);
    std::vector<size_t> starts;
    for (size_t row = 0; row <= f.layout.RowCount(0); ++row) starts.push_back(f.layout.RowStart(c.line, row));
    EXPECT_EQ(starts, c.starts);
    for (size_t row = 0; row < f.layout.RowCount(0); ++row) {
      EXPECT_EQ(f.layout.RowOf({0, starts[row]}), (Row{0, row}));
      EXPECT_EQ(f.layout.RowOf({0, starts[row + 1] - 1}), (Row{0, row}));
    }
  }
}

struct ScrollCase {
  const char* name;
  Row top;
  Row target;
  Row shown;  // the top row that shows target
};

// 20 lines of one row, 5 visible rows.
const ScrollCase kScrollCases[] = {
    {"on screen: no scrolling", {3, 0}, {7, 0}, {3, 0}},
    {"above: it becomes the top", {10, 0}, {4, 0}, {4, 0}},
    {"below: it becomes the bottom", {0, 0}, {12, 0}, {8, 0}},
    {"the last row: the last page", {0, 0}, {19, 0}, {15, 0}},
};

TEST(RowLayout, ScrollingShowsATargetRow) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "l\n";
  text.pop_back();
  Fixture f(text);
  EXPECT_EQ(f.layout.LastTop(5), (Row{15, 0}));
  EXPECT_EQ(f.layout.ClampTop({18, 0}, 5), (Row{15, 0}));
  EXPECT_EQ(f.layout.Moved({2, 0}, 100), (Row{19, 0}));
  EXPECT_EQ(f.layout.Moved({2, 0}, -100), (Row{0, 0}));
  for (const ScrollCase& c : kScrollCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.layout.TopShowing(c.top, c.target, 5), c.shown);
  }
}

}  // namespace
