/*
 * Walks the rows of the model's lines and turns rows into scroll bar values and back. Long lines
 * are split by arithmetic and the others ask the toolkit's callbacks, so a walk needs layout only
 * for lines it passes. ValueOf and RowOfValue read huge_ instead, a list with running totals that
 * Refresh must rebuild whenever the lines or the row width change.
 */
#include "view/row_layout.h"

#include <algorithm>

namespace view {

RowLayout::RowLayout(const ReportModel& model, ShortLineRows short_rows)
    : model_(model), short_rows_(std::move(short_rows)) {}

void RowLayout::SetRowBytes(size_t row_bytes) {
  // At least one character of the longest UTF-8 form, so rows always move on.
  row_bytes_ = std::max<size_t>(4, row_bytes);
  Refresh();
}

void RowLayout::Refresh() {
  huge_.clear();
  long long extra = 0;
  for (const text::LineIndex::LongLine& line : model_.Lines().LongLines()) {
    // The list is in line order, so the first entry past the counted lines ends it.
    if (line.line >= model_.LineCount()) break;
    const size_t rows = (line.length + row_bytes_ - 1) / row_bytes_;
    huge_.push_back({line.line, rows, extra});
    // Later lines are shifted by the rows beyond the first: at 80 bytes a row, a line of 20000
    // bytes has 250 rows and adds 249.
    extra += static_cast<long long>(rows) - 1;
  }
}

size_t RowLayout::RowCount(size_t line) const {
  const size_t bytes = model_.Line(line).size();
  if (bytes > ReportModel::kHugeLine) return (bytes + row_bytes_ - 1) / row_bytes_;
  // At least one row even if the toolkit reports none, since callers subtract 1 from the count.
  return std::max<size_t>(1, short_rows_.count(line));
}

size_t RowLayout::RowStart(std::string_view bytes, size_t row) const {
  size_t pos = row * row_bytes_;
  if (pos >= bytes.size()) return bytes.size();
  // Back to the start of the character, which the UTF-8 form shows within three bytes.
  for (int back = 0; back < 3 && pos > 0 && (static_cast<unsigned char>(bytes[pos]) & 0xC0) == 0x80; ++back) --pos;
  return pos;
}

Row RowLayout::RowOf(Pos pos) const {
  if (pos.line >= model_.LineCount()) return {pos.line, 0};
  const std::string_view bytes = model_.Line(pos.line);
  if (bytes.size() <= ReportModel::kHugeLine) return {pos.line, short_rows_.row_of(pos)};
  const size_t rows = RowCount(pos.line);
  // The division is only a first guess, because row starts are cut back. If a character fills
  // bytes 79 to 81, row 1 starts at 79, so byte 79 is guessed in row 0 and the loops below move it
  // to row 1.
  size_t row = std::min(pos.byte / row_bytes_, rows - 1);
  while (row > 0 && RowStart(bytes, row) > pos.byte) --row;
  while (row + 1 < rows && RowStart(bytes, row + 1) <= pos.byte) ++row;
  return {pos.line, row};
}

bool RowLayout::Next(Row& row) const {
  if (row.row + 1 < RowCount(row.line)) {
    ++row.row;
    return true;
  }
  if (row.line + 1 >= model_.LineCount()) return false;
  row = {row.line + 1, 0};
  return true;
}

bool RowLayout::Previous(Row& row) const {
  if (row.row > 0) {
    --row.row;
    return true;
  }
  if (row.line == 0) return false;
  row.line -= 1;
  row.row = RowCount(row.line) - 1;
  return true;
}

Row RowLayout::Moved(Row row, long long delta) const {
  for (; delta > 0 && Next(row); --delta) {
  }
  for (; delta < 0 && Previous(row); ++delta) {
  }
  return row;
}

Row RowLayout::LastTop(size_t visible_rows) const {
  const size_t count = model_.LineCount();
  if (count == 0) return {};
  Row row{count - 1, RowCount(count - 1) - 1};
  for (size_t i = 1; i < visible_rows && Previous(row); ++i) {
  }
  return row;
}

Row RowLayout::ClampTop(Row top, size_t visible_rows) const {
  if (model_.LineCount() == 0) return {};
  const Row last = LastTop(visible_rows);
  if (last < top) top = last;
  // A wider view can leave the line with fewer rows than top.row, even where top is not past the
  // last top.
  top.row = std::min(top.row, RowCount(top.line) - 1);
  return top;
}

Row RowLayout::TopShowing(Row top, Row target, size_t visible_rows) const {
  if (target < top) return target;
  Row row = top;
  for (size_t i = 1; i < visible_rows; ++i) {
    if (row == target || !Next(row)) return top;
  }
  // The loop stops on the last visible row without comparing it, so a target there is caught here.
  // A target further down is put at the bottom by stepping back visible_rows - 1 rows.
  if (!(row < target)) return top;
  Row shown = target;
  for (size_t i = 1; i < visible_rows && Previous(shown); ++i) {
  }
  return shown;
}

size_t RowLayout::Distance(Row from, Row to, size_t limit) const {
  size_t rows = 0;
  while (from < to && rows < limit && Next(from)) ++rows;
  return rows;
}

long long RowLayout::ValueOf(Row row) const {
  auto after = std::upper_bound(huge_.begin(), huge_.end(), row.line,
                                [](size_t line, const HugeLine& h) { return line < h.line; });
  if (after == huge_.begin()) return static_cast<long long>(row.line);
  const HugeLine& h = *(after - 1);
  const long long start = static_cast<long long>(h.line) + h.extra_before;
  if (h.line == row.line) return start + static_cast<long long>(row.row);
  return static_cast<long long>(row.line) + h.extra_before + static_cast<long long>(h.rows) - 1;
}

Row RowLayout::RowOfValue(long long value) const {
  value = std::max(0LL, value);
  auto after = std::upper_bound(huge_.begin(), huge_.end(), value, [](long long v, const HugeLine& h) {
    return v < static_cast<long long>(h.line) + h.extra_before;
  });
  if (after == huge_.begin()) return {static_cast<size_t>(value), 0};
  const HugeLine& h = *(after - 1);
  const long long start = static_cast<long long>(h.line) + h.extra_before;
  if (value < start + static_cast<long long>(h.rows)) return {h.line, static_cast<size_t>(value - start)};
  return {static_cast<size_t>(value - h.extra_before - static_cast<long long>(h.rows) + 1), 0};
}

}  // namespace view
