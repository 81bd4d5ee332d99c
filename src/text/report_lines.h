// A report's lines as a person edits them in the window: the original bytes stay untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/line_index.h"

namespace text {

/// The lines of a text with edits laid over them, line by line: a sequence of pieces, each a
/// run of original lines or of lines written since. Until the first edit it is the index alone.
class ReportLines {
 public:
  /// Starts over on bytes, which must outlive this; drops every edit. Lines longer than
  /// long_line bytes are listed by LongLines(); value_breaks as LineIndex::Reset takes them.
  void Reset(std::string_view bytes, size_t long_line = SIZE_MAX, std::vector<size_t> value_breaks = {});
  /// Indexes at most max_bytes more of the original; true once all lines are known.
  bool IndexSome(size_t max_bytes) { return index_.IndexSome(max_bytes); }
  bool Complete() const { return index_.Complete(); }
  /// The original bytes, and how many from the start have been indexed.
  std::string_view Original() const { return index_.Bytes(); }
  size_t Indexed() const { return index_.Scanned(); }
  /// Lines known so far (all of them once Complete()).
  size_t LineCount() const;
  /// Line n (n < LineCount()) without its break; valid until the next Replace or Reset.
  std::string_view Line(size_t n) const;
  /// Puts lines in place of the count lines from first on; indexes the whole text first.
  void Replace(size_t first, size_t count, std::vector<std::string> lines);
  bool Edited() const { return !pieces_.empty(); }
  /// The lines known so far that are longer than long_line bytes, in order, edits included.
  std::vector<LineIndex::LongLine> LongLines() const;
  /// Size of the original text, edits aside.
  size_t OriginalSize() const { return index_.Bytes().size(); }

 private:
  struct Piece {
    bool added;    // from added_, else original lines
    size_t first;  // its first line there
    size_t count;
  };
  LineIndex index_;
  std::vector<Piece> pieces_;  // empty until the first edit
  std::vector<std::string> added_;
  size_t line_count_ = 0;  // of the pieces
  size_t long_line_ = SIZE_MAX;
};

}  // namespace text
