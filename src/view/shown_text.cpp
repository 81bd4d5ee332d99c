#include "view/shown_text.h"

#include <cstring>

#include "text/utf8_sequence.h"

namespace view {

namespace {

constexpr char32_t kReplacement = U'\uFFFD';
constexpr char32_t kControlPictures = U'\u2400';  // U+2400 + a C0 control is its picture
constexpr char32_t kDeleteSymbol = U'\u2421';
constexpr char32_t kNewlineSymbol = U'\u2424';
constexpr char32_t kPilcrow = U'\u00B6';
constexpr char32_t kHiddenSymbol = U'\u2426';

// Characters that a text layout would draw as nothing, or act on, although they are text of
// the report: format characters that change the order of or hide what follows. The joiners
// U+200C and U+200D stay, as scripts and emoji need them to look right; variation selectors
// likewise.
bool Invisible(char32_t c) {
  switch (c) {
    case 0x00AD:  // soft hyphen
    case 0x061C:  // Arabic letter mark
    case 0x180E:  // Mongolian vowel separator
    case 0x200B:  // zero width space
    case 0x200E:  // left-to-right mark
    case 0x200F:  // right-to-left mark
    case 0xFEFF:  // zero width no-break space, the byte-order mark
    case 0xE0001:  // language tag
      return true;
    default:
      return (c >= 0x202A && c <= 0x202E) ||    // embeddings, overrides and their end
             (c >= 0x2060 && c <= 0x206F) ||    // word joiner, invisible operators, isolates
             (c >= 0xFFF9 && c <= 0xFFFB) ||    // interlinear annotation
             (c >= 0x1BCA0 && c <= 0x1BCA3) ||  // shorthand format controls
             (c >= 0x1D173 && c <= 0x1D17A) ||  // musical format controls
             (c >= 0xE0020 && c <= 0xE007F);    // tag characters
  }
}

// What a decoded character shows as: itself, or a visible symbol in its place. Only the
// report's own line ends start a line; every other control, line or paragraph separator and
// invisible format character shows as a symbol, so no text can pass for a line of its own or
// hide. The tab stays a tab.
char32_t ShownAs(char32_t c) {
  if (c < 0x20) return c == '\t' ? c : kControlPictures + c;
  if (c < 0x7F) return c;
  if (c == 0x7F) return kDeleteSymbol;
  if (c <= 0x9F) return c == 0x85 ? kNewlineSymbol : kHiddenSymbol;  // C1 controls, next line
  if (c == 0x2028) return kNewlineSymbol;                             // line separator
  if (c == 0x2029) return kPilcrow;                                   // paragraph separator
  return Invisible(c) ? kHiddenSymbol : c;
}

const CodePageBytes* stray_bytes = nullptr;

// What a byte that is no part of a well-formed sequence shows as.
char32_t Stray(unsigned char b) {
  if (stray_bytes == nullptr || b < 0x80 || (*stray_bytes)[b - 0x80] == 0) return kReplacement;
  return ShownAs((*stray_bytes)[b - 0x80]);
}

// The ASCII bytes that pass as they are: printable ones and the tab.
bool PlainAscii(unsigned char b) { return (b >= 0x20 && b < 0x7F) || b == '\t'; }

// Eight bytes at a time while they are printable ASCII, as reports mostly are.
size_t SkipPlainWords(const unsigned char* data, size_t pos, size_t size) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHigh = 0x8080808080808080u;
  for (uint64_t word; pos + 8 <= size; pos += 8) {
    std::memcpy(&word, data + pos, 8);
    const uint64_t below_space = (word - 0x20 * kOnes) & ~word & kHigh;
    const uint64_t del = word ^ (0x7F * kOnes);
    if ((word & kHigh) != 0 || below_space != 0 || ((del - kOnes) & ~del & kHigh) != 0) break;
  }
  return pos;
}

}  // namespace

void ShowStrayBytesIn(const CodePageBytes* table) { stray_bytes = table; }

ShownChange NextShownChange(std::string_view bytes, size_t pos) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  while (pos < size) {
    pos = SkipPlainWords(data, pos, size);
    if (pos == size) break;
    const unsigned char b = data[pos];
    if (PlainAscii(b)) {
      ++pos;
      continue;
    }
    const size_t length = text::Utf8SequenceLength(bytes, pos);
    if (length == 0) return {pos, 1, Stray(b)};
    const char32_t c = text::Utf8CodePoint(data + pos, length);
    const char32_t shown = ShownAs(c);
    if (shown != c) return {pos, length, shown};
    pos += length;
  }
  return {size, 0, 0};
}

ShownText DecodeShown(std::string_view bytes) {
  ShownText shown;
  // No character takes more UTF-16 units than it has bytes.
  shown.text.resize(bytes.size());
  shown.byte_of.resize(bytes.size() + 1);
  char16_t* out = shown.text.data();
  uint32_t* from = shown.byte_of.data();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t units = 0;
  for (size_t pos = 0; pos < bytes.size();) {
    const unsigned char b = data[pos];
    if (PlainAscii(b)) {
      from[units] = static_cast<uint32_t>(pos);
      out[units++] = b;
      ++pos;
      continue;
    }
    const size_t length = text::Utf8SequenceLength(bytes, pos);
    const char32_t c = length == 0 ? Stray(data[pos]) : ShownAs(text::Utf8CodePoint(data + pos, length));
    from[units] = static_cast<uint32_t>(pos);
    if (c >= 0x10000) {
      out[units++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      from[units] = static_cast<uint32_t>(pos);
      out[units++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out[units++] = static_cast<char16_t>(c);
    }
    pos += length == 0 ? 1 : length;
  }
  from[units] = static_cast<uint32_t>(bytes.size());
  shown.text.resize(units);
  shown.byte_of.resize(units + 1);
  return shown;
}

size_t ShownUnits(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t units = 0;
  for (size_t pos = 0; pos < bytes.size();) {
    const size_t length = PlainAscii(data[pos]) ? 1 : text::Utf8SequenceLength(bytes, pos);
    const char32_t c = length == 0 ? Stray(data[pos]) : ShownAs(text::Utf8CodePoint(data + pos, length));
    units += c >= 0x10000 ? 2 : 1;
    pos += length == 0 ? 1 : length;
  }
  return units;
}

size_t WriteShownUtf16(std::string_view bytes, char16_t* out) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t units = 0;
  for (size_t pos = 0; pos < bytes.size();) {
    if (PlainAscii(data[pos])) {
      out[units++] = data[pos++];
      continue;
    }
    const size_t length = text::Utf8SequenceLength(bytes, pos);
    const char32_t c = length == 0 ? Stray(data[pos]) : ShownAs(text::Utf8CodePoint(data + pos, length));
    if (c >= 0x10000) {
      out[units++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out[units++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out[units++] = static_cast<char16_t>(c);
    }
    pos += length == 0 ? 1 : length;
  }
  return units;
}

void AppendShownUtf8(std::string_view bytes, std::string& out) { AppendShownUtf8To(bytes, out); }

}  // namespace view
