// The one line break of everything the program writes, and the line feeds that are not one.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace text {

/// CR LF ends every line of the report, of each side file and of a stored settings line.
inline constexpr std::string_view kCrLf = "\r\n";

/// Appends to breaks, as offsets from at, every LF inside value: a value's own line feed,
/// which a reader must not take for a line of the report (its bytes stay as they are).
inline void NoteValueBreaks(std::string_view value, size_t at, std::vector<size_t>& breaks) {
  if (value.empty()) return;
  for (const char* p = value.data(), *end = p + value.size();;) {
    const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
    if (lf == nullptr) return;
    const char* found = static_cast<const char*>(lf);
    breaks.push_back(at + static_cast<size_t>(found - value.data()));
    p = found + 1;
  }
}

}  // namespace text
