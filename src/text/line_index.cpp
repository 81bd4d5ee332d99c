/*
 * Finds the lines of a text held elsewhere, keeping only the start of every kStride-th. IndexSome
 * moves through the text in steps, counting breaks and storing checkpoints; Line then searches on
 * from the nearest start it knows. Both use FindBreak, so they agree on which LFs end a line.
 */
#include "text/line_index.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace text {

size_t LineIndex::FindBreak(size_t from, size_t stop) const {
  const char* data = bytes_.data();
  while (from < stop) {
    const void* lf = std::memchr(data + from, '\n', stop - from);
    if (lf == nullptr) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(lf) - data);
    // The binary search needs value_breaks_ in ascending order.
    if (value_breaks_.empty() || !std::binary_search(value_breaks_.begin(), value_breaks_.end(), at)) return at;
    from = at + 1;
  }
  return stop;
}

void LineIndex::Reset(std::string_view bytes, size_t long_line, std::vector<size_t> value_breaks) {
  bytes_ = bytes;
  value_breaks_ = std::move(value_breaks);
  long_line_ = long_line;
  long_lines_.clear();
  line_start_ = 0;
  checkpoints_.assign(1, 0);
  breaks_ = 0;
  scanned_ = 0;
  last_line_ = 0;
  last_start_ = 0;
  last_end_ = FindBreak(0, bytes_.size());
}

bool LineIndex::IndexSome(size_t max_bytes) {
  if (Complete()) return true;
  const char* data = bytes_.data();
  const size_t stop =
      bytes_.size() - scanned_ > max_bytes ? scanned_ + (max_bytes ? max_bytes : 1) : bytes_.size();
  size_t pos = scanned_;
  while (pos < stop) {
    const size_t lf = FindBreak(pos, stop);
    // No break in this step: line_start_ stays, so the line goes on in the next one.
    if (lf == stop) {
      pos = stop;
      break;
    }
    pos = lf + 1;
    size_t length = pos - 1 - line_start_;
    // For an empty line the byte before the LF is not part of it, or doesn't exist.
    if (length > 0 && data[pos - 2] == '\r') --length;
    if (length > long_line_) long_lines_.push_back({breaks_, length});
    line_start_ = pos;
    if (++breaks_ % kStride == 0) checkpoints_.push_back(pos);
  }
  scanned_ = pos;
  if (Complete() && bytes_.size() - line_start_ > long_line_)
    long_lines_.push_back({breaks_, bytes_.size() - line_start_});
  return Complete();
}

std::string_view LineIndex::Line(size_t n) const {
  const char* data = bytes_.data();
  if (n != last_line_) {
    size_t line;
    size_t start;
    if (n == last_line_ + 1 && last_end_ < bytes_.size()) {
      line = n;
      start = last_end_ + 1;
    } else {
      line = n / kStride * kStride;
      start = checkpoints_[n / kStride];
      if (last_line_ < n && last_line_ > line) {
        line = last_line_;
        start = last_start_;
      }
    }
    while (line < n) {
      start = FindBreak(start, bytes_.size()) + 1;
      ++line;
    }
    last_line_ = n;
    last_start_ = start;
    last_end_ = FindBreak(start, bytes_.size());
  }
  size_t end = last_end_;
  // A CR is dropped only before an LF; at the end of the text it stays in the line.
  if (end < bytes_.size() && end > last_start_ && data[end - 1] == '\r') --end;
  return bytes_.substr(last_start_, end - last_start_);
}

}  // namespace text
