/*
 * Turns raw bytes into displayable text in two forms that replace the same bytes: DecodeShown
 * builds UTF-16 with a map back to byte offsets, AppendShownUtf8 copies valid stretches unchanged
 * and swaps in symbols between them. Both advance one byte past a NUL or malformed byte, so each
 * such byte gets its own symbol.
 */
#include "app/shown_text.h"

#include <cstring>

#include "text/utf8_sequence.h"

namespace {

constexpr char16_t kNulSymbol = u'\u2400';
constexpr char16_t kReplacement = u'\uFFFD';
// Three bytes each before the terminator, the length AppendShownUtf8 passes.
constexpr char kNulSymbolUtf8[] = "\xE2\x90\x80";
constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

}  // namespace

ShownText DecodeShown(std::string_view bytes) {
  ShownText shown;
  // No character takes more UTF-16 units than it has bytes.
  shown.text.resize(static_cast<qsizetype>(bytes.size()));
  shown.byte_of.resize(bytes.size() + 1);
  char16_t* out = reinterpret_cast<char16_t*>(shown.text.data());
  // Valid through the loop because neither buffer is resized until it ends.
  uint32_t* from = shown.byte_of.data();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t units = 0;
  for (size_t pos = 0; pos < bytes.size();) {
    const unsigned char b = data[pos];
    if (b != 0 && b < 0x80) {
      from[units] = static_cast<uint32_t>(pos);
      out[units++] = b;
      ++pos;
      continue;
    }
    const size_t length = b == 0 ? 0 : text::Utf8SequenceLength(bytes, pos);
    if (length == 0) {
      from[units] = static_cast<uint32_t>(pos);
      out[units++] = b == 0 ? kNulSymbol : kReplacement;
      ++pos;
      continue;
    }
    const char32_t c = text::Utf8CodePoint(data + pos, length);
    // Beyond U+FFFF a character takes two units, both mapped to its first byte. U+1F600 leaves
    // 0xF600, giving 0xD83D and 0xDE00.
    if (c >= 0x10000) {
      from[units] = static_cast<uint32_t>(pos);
      out[units++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      from[units] = static_cast<uint32_t>(pos);
      out[units++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      from[units] = static_cast<uint32_t>(pos);
      out[units++] = static_cast<char16_t>(c);
    }
    pos += length;
  }
  from[units] = static_cast<uint32_t>(bytes.size());
  shown.text.truncate(static_cast<qsizetype>(units));
  // Keeps byte_of exactly one entry longer than text.
  shown.byte_of.resize(units + 1);
  return shown;
}

void AppendShownUtf8(std::string_view bytes, QByteArray& out) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t run = 0;  // start of the bytes that pass as they are
  size_t pos = 0;
  auto flush = [&] {
    if (pos > run) out.append(bytes.data() + run, static_cast<qsizetype>(pos - run));
  };
  while (pos < bytes.size()) {
    // Eight bytes at a time while they are ASCII without NUL, as reports mostly are.
    for (uint64_t word; pos + 8 <= bytes.size(); pos += 8) {
      std::memcpy(&word, data + pos, 8);
      constexpr uint64_t kHigh = 0x8080808080808080u;
      // The second test finds a zero byte: 0x00 - 1 borrows into the high bit, while 0x41 - 1 does
      // not. On a hit pos stays at the word's start and the code below goes bytewise.
      if ((word & kHigh) != 0 || ((word - 0x0101010101010101u) & ~word & kHigh) != 0) break;
    }
    if (pos == bytes.size()) break;
    const unsigned char b = data[pos];
    if (b != 0 && b < 0x80) {
      ++pos;
      continue;
    }
    const size_t length = b == 0 ? 0 : text::Utf8SequenceLength(bytes, pos);
    if (length != 0) {
      pos += length;
      continue;
    }
    // The pending run must go out before the symbol to keep the order; the next run starts after
    // the replaced byte.
    flush();
    out.append(b == 0 ? kNulSymbolUtf8 : kReplacementUtf8, 3);
    run = ++pos;
  }
  flush();
}
