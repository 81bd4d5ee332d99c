#include "view/shown_text.h"

#include <cstring>

#include "text/utf8_sequence.h"

namespace view {

namespace {

constexpr char32_t kNulSymbol = U'\u2400';
constexpr char32_t kReplacement = U'\uFFFD';

// What a decoded character shows as: itself, or a visible symbol in its place.
char32_t ShownAs(char32_t c) { return c == 0 ? kNulSymbol : c; }

// The ASCII bytes that pass as they are.
bool PlainAscii(unsigned char b) { return b != 0 && b < 0x80; }

// Eight bytes at a time while they are plain ASCII, as reports mostly are.
size_t SkipPlainWords(const unsigned char* data, size_t pos, size_t size) {
  for (uint64_t word; pos + 8 <= size; pos += 8) {
    std::memcpy(&word, data + pos, 8);
    constexpr uint64_t kHigh = 0x8080808080808080u;
    if ((word & kHigh) != 0 || ((word - 0x0101010101010101u) & ~word & kHigh) != 0) break;
  }
  return pos;
}

}  // namespace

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
    if (length == 0) return {pos, 1, kReplacement};
    const char32_t c = text::Utf8CodePoint(data + pos, length);
    const char32_t shown = ShownAs(c);
    if (shown != c) return {pos, length, shown};
    pos += length;
  }
  return {size, 0, 0};
}

size_t EncodeUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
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
    const char32_t c = length == 0 ? kReplacement : ShownAs(text::Utf8CodePoint(data + pos, length));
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
    const char32_t c = length == 0 ? kReplacement : ShownAs(text::Utf8CodePoint(data + pos, length));
    units += c >= 0x10000 ? 2 : 1;
    pos += length == 0 ? 1 : length;
  }
  return units;
}

void AppendShownUtf8(std::string_view bytes, std::string& out) { AppendShownUtf8To(bytes, out); }

}  // namespace view
