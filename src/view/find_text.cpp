#include "view/find_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "text/utf8_sequence.h"
#include "view/shown_text.h"

namespace view {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where the next occurrence of c is in hay from `from` on; hay.size() when none.
size_t NextOf(std::string_view hay, char c, size_t from) {
  const void* at = from < hay.size() ? std::memchr(hay.data() + from, c, hay.size() - from) : nullptr;
  return at != nullptr ? static_cast<size_t>(static_cast<const char*>(at) - hay.data()) : hay.size();
}

// The first place from `from` on where needle (folded) is in hay, ASCII letters in either
// case; hay.size() when nowhere. The first byte is looked for by memchr in both of its cases.
size_t FindFolded(std::string_view hay, std::string_view needle, size_t from) {
  if (needle.size() > hay.size()) return hay.size();
  const std::string_view starts = hay.substr(0, hay.size() - needle.size() + 1);
  const char first = needle[0];
  const char other = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
  size_t next_first = NextOf(starts, first, from);
  size_t next_other = other != first ? NextOf(starts, other, from) : starts.size();
  while (true) {
    const size_t at = std::min(next_first, next_other);
    if (at >= starts.size()) return hay.size();
    bool same = true;
    for (size_t i = 1; i < needle.size() && same; ++i) same = Lower(hay[at + i]) == needle[i];
    if (same) return at;
    if (at == next_first) next_first = NextOf(starts, first, at + 1);
    if (at == next_other) next_other = NextOf(starts, other, at + 1);
  }
}

// The character start at or before pos: a byte that is no continuation byte starts one, and so
// does a continuation byte that no well-formed sequence before it takes in.
size_t StartAtOrBefore(std::string_view bytes, size_t pos) {
  for (size_t back = 1; back <= 3 && back <= pos; ++back) {
    if (text::Utf8SequenceLength(bytes, pos - back) > back) return pos - back;
  }
  return pos;
}

size_t StartAtOrAfter(std::string_view bytes, size_t pos) {
  const size_t start = StartAtOrBefore(bytes, pos);
  return start == pos ? pos : text::NextCharacter(bytes, start);
}

// bytes[from, to) as shown, in UTF-8, and the line byte each of its bytes comes from (the
// start of the character for a symbol shown in place of bytes), with `to` after the last.
// Where nothing shows other than it is, the line's own bytes are the text and nothing is kept.
struct ShownWindow {
  std::string_view text;
  std::string shown;
  std::vector<uint32_t> offset_of;  // from `from`; empty when text is the line's own bytes
  size_t from = 0;

  size_t ByteOf(size_t i) const { return from + (offset_of.empty() ? i : offset_of[i]); }
};

void ShowWindow(std::string_view line, size_t from, size_t to, ShownWindow& out) {
  const std::string_view bytes = line.substr(0, to);
  out.from = from;
  ShownChange change = NextShownChange(bytes, from);
  if (change.at >= to) {
    out.text = bytes.substr(from);
    return;
  }
  out.shown.reserve(to - from + 64);
  out.offset_of.reserve(to - from + 64);
  for (size_t pos = from; pos < to; change = NextShownChange(bytes, pos)) {
    out.shown.append(bytes.data() + pos, change.at - pos);
    for (size_t i = pos; i < change.at; ++i) out.offset_of.push_back(static_cast<uint32_t>(i - from));
    if (change.at >= to) break;
    char symbol[4];
    const size_t n = EncodeUtf8(change.symbol, symbol);
    out.shown.append(symbol, n);
    out.offset_of.insert(out.offset_of.end(), n, static_cast<uint32_t>(change.at - from));
    pos = change.at + change.length;
  }
  out.offset_of.push_back(static_cast<uint32_t>(to - from));
  out.text = out.shown;
}

}  // namespace

std::string FoldedNeedle(std::string_view utf8) {
  std::string folded(utf8);
  std::transform(folded.begin(), folded.end(), folded.begin(), Lower);
  return folded;
}

std::optional<LineMatch> FindInLine(std::string_view line, std::string_view needle, bool last, LineSpan& span,
                                    size_t budget) {
  span.to = std::min(span.to, line.size());
  if (needle.empty() || span.Empty()) {
    span.from = span.to;
    return std::nullopt;
  }
  budget = std::max<size_t>(budget, 1);
  // Starts in [from, to) are looked at; the window reaches further, so that a match starting
  // near its end is seen whole (a shown character stands for at most 4/3 of its bytes).
  size_t from = span.from;
  size_t to = span.to;
  if (last) {
    from = std::max(span.from, StartAtOrBefore(line, to > budget ? to - budget : 0));
    if (from >= to) from = text::PreviousCharacter(line, to);
    span.to = from;
  } else {
    to = StartAtOrAfter(line, std::min(span.to, from + budget));
    span.from = to;
  }
  const size_t reach = StartAtOrAfter(line, std::min(line.size(), to + 2 * needle.size() + 4));
  ShownWindow window;
  ShowWindow(line, from, reach, window);
  std::optional<LineMatch> found;
  for (size_t at = 0;; ++at) {
    at = FindFolded(window.text, needle, at);
    if (at >= window.text.size()) break;
    const size_t start = window.ByteOf(at);
    if (start >= to) break;
    found = LineMatch{start, window.ByteOf(at + needle.size())};
    if (!last) break;
  }
  return found;
}

}  // namespace view
