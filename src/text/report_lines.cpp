/*
 * Lays edits over an indexed text without touching its bytes. Until the first Replace the index
 * answers alone; from then on pieces_ lists, in reading order, runs of original lines and runs of
 * added_, and a line is found by walking the pieces from the front. Pieces refer to added_ by
 * position, so replaced lines stay there until Reset.
 */
#include "text/report_lines.h"

#include <algorithm>
#include <utility>

namespace text {

void ReportLines::Reset(std::string_view bytes, size_t long_line, std::vector<size_t> value_breaks) {
  index_.Reset(bytes, long_line, std::move(value_breaks));
  long_line_ = long_line;
  pieces_.clear();
  added_.clear();
  line_count_ = 0;
}

std::vector<LineIndex::LongLine> ReportLines::LongLines() const {
  const std::vector<LineIndex::LongLine>& original = index_.LongLines();
  if (pieces_.empty()) return original;
  std::vector<LineIndex::LongLine> found;
  size_t at = 0;  // the first line of the piece in hand
  for (const Piece& piece : pieces_) {
    if (piece.added) {
      for (size_t i = 0; i < piece.count; ++i) {
        const size_t length = added_[piece.first + i].size();
        if (length > long_line_) found.push_back({at + i, length});
      }
    } else {
      auto it = std::lower_bound(original.begin(), original.end(), piece.first,
                                 [](const LineIndex::LongLine& l, size_t line) { return l.line < line; });
      for (; it != original.end() && it->line < piece.first + piece.count; ++it) {
        found.push_back({at + (it->line - piece.first), it->length});
      }
    }
    at += piece.count;
  }
  return found;
}

size_t ReportLines::LineCount() const { return pieces_.empty() ? index_.LineCount() : line_count_; }

std::string_view ReportLines::Line(size_t n) const {
  if (pieces_.empty()) return index_.Line(n);
  for (const Piece& piece : pieces_) {
    if (n < piece.count)
      return piece.added ? std::string_view(added_[piece.first + n]) : index_.Line(piece.first + n);
    n -= piece.count;
  }
  return {};
}

void ReportLines::Replace(size_t first, size_t count, std::vector<std::string> lines) {
  // The first piece has to cover the whole original, so its line count must be final before any
  // piece is made.
  while (!index_.IndexSome(size_t{64} << 20)) {
  }
  if (pieces_.empty()) {
    line_count_ = index_.LineCount();
    pieces_.push_back({false, 0, line_count_});
  }
  // Typing within a line already edited rewrites it where it is.
  if (count == 1 && lines.size() == 1) {
    size_t n = first;
    for (const Piece& piece : pieces_) {
      if (n < piece.count) {
        if (piece.added) {
          added_[piece.first + n] = std::move(lines[0]);
          return;
        }
        break;
      }
      n -= piece.count;
    }
  }
  std::vector<Piece> pieces;
  pieces.reserve(pieces_.size() + 2);
  const size_t end = first + count;
  size_t at = 0;  // the first line of the piece in hand
  bool placed = false;
  auto place = [&] {
    if (placed) return;
    placed = true;
    // The piece takes added_.size() before the lines are moved in, as that is where they will
    // start.
    if (!lines.empty()) pieces.push_back({true, added_.size(), lines.size()});
    for (std::string& line : lines) added_.push_back(std::move(line));
  };
  for (const Piece& piece : pieces_) {
    const size_t piece_end = at + piece.count;
    if (piece_end <= first) {
      pieces.push_back(piece);
    } else if (at >= end) {
      place();
      pieces.push_back(piece);
    } else {
      if (at < first) pieces.push_back({piece.added, piece.first, first - at});
      place();
      if (piece_end > end) pieces.push_back({piece.added, piece.first + (end - at), piece_end - end});
    }
    at = piece_end;
  }
  // Reached with the lines still unplaced when first lies at the end of the text.
  place();
  line_count_ = line_count_ - count + lines.size();
  // A text always has a line, if only an empty one.
  if (pieces.empty()) {
    pieces.push_back({true, added_.size(), 1});
    added_.emplace_back();
    line_count_ = 1;
  }
  pieces_ = std::move(pieces);
}

}  // namespace text
