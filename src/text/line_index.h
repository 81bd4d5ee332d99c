// The lines of a text of any size, found without copying it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace text {

/// Finds lines in bytes it does not own: a line ends at LF, and a CR right before the LF
/// belongs to the break; an LF the text's writer names as part of a value ends no line. Every line start would cost more memory than a report of short lines
/// can spare, so only every kStride-th is kept; the rest are found again when asked for.
/// Indexing can go in steps, so that a view can show the first lines before the last are found.
class LineIndex {
 public:
  static constexpr size_t kStride = 64;

  /// A line longer than this many bytes (its break aside), as LongLines() lists it.
  struct LongLine {
    size_t line;
    size_t length;
    bool operator==(const LongLine&) const = default;
  };

  /// Starts over on bytes, which must outlive the index; nothing is scanned yet. Lines longer
  /// than long_line bytes are listed as they are found. value_breaks: the offsets, in order, of
  /// LFs inside values (they stay in their line, with a CR right before them).
  void Reset(std::string_view bytes, size_t long_line = SIZE_MAX, std::vector<size_t> value_breaks = {});
  /// Scans at most max_bytes more (at least one); true once the whole text is indexed.
  bool IndexSome(size_t max_bytes);
  bool Complete() const { return scanned_ == bytes_.size(); }
  /// How many bytes from the start have been scanned.
  size_t Scanned() const { return scanned_; }
  /// The lines found so far; once complete every line, the one after the last break included.
  size_t LineCount() const { return Complete() ? breaks_ + 1 : breaks_; }
  /// Line n (n < LineCount()) without its break.
  std::string_view Line(size_t n) const;
  std::string_view Bytes() const { return bytes_; }
  /// The lines found so far that are longer than the long_line given to Reset, in order.
  const std::vector<LongLine>& LongLines() const { return long_lines_; }

 private:
  // The first line end in [from, stop), or stop when there is none.
  size_t FindBreak(size_t from, size_t stop) const;

  std::string_view bytes_;
  std::vector<size_t> checkpoints_;  // where every kStride-th line starts
  size_t breaks_ = 0;
  size_t scanned_ = 0;
  size_t line_start_ = 0;  // of the line being scanned
  size_t long_line_ = SIZE_MAX;
  std::vector<LongLine> long_lines_;
  std::vector<size_t> value_breaks_;
  // The line found last: reading lines in order, or the same one again, costs no search.
  mutable size_t last_line_ = 0;
  mutable size_t last_start_ = 0;
  mutable size_t last_end_ = 0;  // at its LF, or the end of the text
};

}  // namespace text
