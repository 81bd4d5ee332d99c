// The rows a view shows the report's lines in: which row follows which, very long lines cut
// at a fixed number of bytes, and the scroll bar's values for rows.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "view/report_model.h"

namespace view {

/// A row on screen: a line and the row within its wrapped layout.
struct Row {
  size_t line = 0;
  size_t row = 0;
  bool operator==(const Row&) const = default;
  bool operator<(const Row& o) const { return line != o.line ? line < o.line : row < o.row; }
};

/// How a toolkit wraps a line of at most ReportModel::kHugeLine bytes at the view's width:
/// how many rows it takes (at least 1), and which of them holds a place in it.
struct ShortLineRows {
  std::function<size_t(size_t line)> count;
  std::function<size_t(Pos pos)> row_of;
};

/// Rows over a model. A line longer than kHugeLine bytes (laying it out as one paragraph
/// would hold up a paint) takes rows of row_bytes bytes, each cut back to a character's start;
/// shorter lines take the rows their toolkit gives them. The scroll bar counts one step for
/// each short line and for each row of a long line, so its range is known without laying out
/// every line.
class RowLayout {
 public:
  RowLayout(const ReportModel& model, ShortLineRows short_rows);

  /// Bytes in a row of a long line (at least 4, so a row always holds a character); lists the
  /// long lines again.
  void SetRowBytes(size_t row_bytes);
  size_t RowBytes() const { return row_bytes_; }
  /// Lists the long lines again, after more lines were found or the text was edited.
  void Refresh();

  bool Huge(size_t line) const { return model_.Line(line).size() > ReportModel::kHugeLine; }
  /// Rows of line n (n < LineCount()).
  size_t RowCount(size_t line) const;
  /// The byte where row `row` of a long line starts: bytes.size() after its last row.
  size_t RowStart(std::string_view bytes, size_t row) const;
  /// The row that holds pos.
  Row RowOf(Pos pos) const;

  /// Steps to the next or previous row; false (row unchanged) at either end.
  bool Next(Row& row) const;
  bool Previous(Row& row) const;
  /// delta rows on from row, as far as there are rows.
  Row Moved(Row row, long long delta) const;
  /// The top row that shows the last row at the bottom of visible_rows.
  Row LastTop(size_t visible_rows) const;
  /// top kept within the rows that can be at the top.
  Row ClampTop(Row top, size_t visible_rows) const;
  /// The top row after scrolling as little as shows target among visible_rows from top.
  Row TopShowing(Row top, Row target, size_t visible_rows) const;
  /// Rows from `from` down to `to` (to >= from), counting no further than limit.
  size_t Distance(Row from, Row to, size_t limit) const;

  /// The scroll bar's value of a row, and the row of a value.
  long long ValueOf(Row row) const;
  Row RowOfValue(long long value) const;

 private:
  struct HugeLine {
    size_t line;
    size_t rows;
    long long extra_before;  // rows beyond one a line of the long lines before
  };

  const ReportModel& model_;
  ShortLineRows short_rows_;
  size_t row_bytes_ = 80;
  std::vector<HugeLine> huge_;
};

}  // namespace view
