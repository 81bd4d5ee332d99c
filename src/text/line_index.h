// The lines of a text of any size, found without copying it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace text {

/// Finds lines in bytes it does not own: a line ends at LF, and a CR right before the LF
/// belongs to the break. Every line start would cost more memory than a report of short lines
/// can spare, so only every kStride-th is kept; the rest are found again when asked for.
/// Indexing can go in steps, so that a view can show the first lines before the last are found.
class LineIndex {
 public:
  static constexpr size_t kStride = 64;

  /// Starts over on bytes, which must outlive the index; nothing is scanned yet.
  void Reset(std::string_view bytes);
  /// Scans at most max_bytes more (at least one); true once the whole text is indexed.
  bool IndexSome(size_t max_bytes);
  bool Complete() const { return scanned_ == bytes_.size(); }
  /// The lines found so far; once complete every line, the one after the last break included.
  size_t LineCount() const { return Complete() ? breaks_ + 1 : breaks_; }
  /// Line n (n < LineCount()) without its break.
  std::string_view Line(size_t n) const;
  std::string_view Bytes() const { return bytes_; }

 private:
  std::string_view bytes_;
  std::vector<size_t> checkpoints_;  // where every kStride-th line starts
  size_t breaks_ = 0;
  size_t scanned_ = 0;
  // The line found last: reading lines in order, or the same one again, costs no search.
  mutable size_t last_line_ = 0;
  mutable size_t last_start_ = 0;
  mutable size_t last_end_ = 0;  // at its LF, or the end of the text
};

}  // namespace text
