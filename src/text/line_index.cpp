#include "text/line_index.h"

#include <cstring>

namespace text {

void LineIndex::Reset(std::string_view bytes, size_t long_line) {
  bytes_ = bytes;
  long_line_ = long_line;
  long_lines_.clear();
  line_start_ = 0;
  checkpoints_.assign(1, 0);
  breaks_ = 0;
  scanned_ = 0;
  last_line_ = 0;
  last_start_ = 0;
  const void* lf = std::memchr(bytes_.data(), '\n', bytes_.size());
  last_end_ = lf ? static_cast<size_t>(static_cast<const char*>(lf) - bytes_.data()) : bytes_.size();
}

bool LineIndex::IndexSome(size_t max_bytes) {
  if (Complete()) return true;
  const char* data = bytes_.data();
  const size_t stop =
      bytes_.size() - scanned_ > max_bytes ? scanned_ + (max_bytes ? max_bytes : 1) : bytes_.size();
  size_t pos = scanned_;
  while (pos < stop) {
    const void* lf = std::memchr(data + pos, '\n', stop - pos);
    if (lf == nullptr) {
      pos = stop;
      break;
    }
    pos = static_cast<size_t>(static_cast<const char*>(lf) - data) + 1;
    size_t length = pos - 1 - line_start_;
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
      const void* lf = std::memchr(data + start, '\n', bytes_.size() - start);
      start = static_cast<size_t>(static_cast<const char*>(lf) - data) + 1;
      ++line;
    }
    const void* lf = std::memchr(data + start, '\n', bytes_.size() - start);
    last_line_ = n;
    last_start_ = start;
    last_end_ = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) : bytes_.size();
  }
  size_t end = last_end_;
  if (end < bytes_.size() && end > last_start_ && data[end - 1] == '\r') --end;
  return bytes_.substr(last_start_, end - last_start_);
}

}  // namespace text
