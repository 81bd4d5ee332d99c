/*
 * Recognises well-formed UTF-8 among arbitrary bytes, decodes and encodes it, and steps through
 * text by character. Utf8SequenceLength is the base: stepping forwards and backwards both ask it,
 * so the two directions apply one rule, and a byte that belongs to no sequence is a character of
 * its own. Utf8CodePoint checks nothing itself and relies on a length already found there.
 */
#include "text/utf8_sequence.h"

namespace text {

size_t Utf8SequenceLength(std::string_view bytes, size_t pos) {
  if (pos >= bytes.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + pos;
  const size_t left = bytes.size() - pos;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return 1;
  // The bound is tested first, so a sequence cut off by the end of bytes fails here without a read
  // past it.
  auto cont = [&](size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
  // C0 and C1 could only begin overlong forms of ASCII, so they are no lead bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    // Overlong forms below U+0800 and the surrogates are not characters.
    if (b0 == 0xE0 && p[1] < 0xA0) return 0;
    if (b0 == 0xED && p[1] >= 0xA0) return 0;
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    // Below F0 90 the value would fit three bytes; from F4 90 on it would pass U+10FFFF.
    if (b0 == 0xF0 && p[1] < 0x90) return 0;
    if (b0 == 0xF4 && p[1] >= 0x90) return 0;
    return 4;
  }
  return 0;
}

char32_t Utf8CodePoint(const unsigned char* p, size_t length) {
  switch (length) {
    case 1:
      return p[0];
    case 2:
      return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    case 3:
      return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    default:
      return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 |
             (p[3] & 0x3F);
  }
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
    // U+20AC becomes E2 82 AC.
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

void AppendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, EncodeUtf8(c, bytes));
}

size_t NextCharacter(std::string_view bytes, size_t pos) {
  const size_t length = Utf8SequenceLength(bytes, pos);
  return pos + (length == 0 ? 1 : length);
}

size_t PreviousCharacter(std::string_view bytes, size_t pos) {
  for (size_t back = 2; back <= 4 && back <= pos; ++back) {
    // The length must equal back, or the sequence does not end at pos. In C3 A9 A9 with pos 3, the
    // lead is found three back but its length is 2, so the last byte steps alone.
    if (Utf8SequenceLength(bytes, pos - back) == back) return pos - back;
  }
  return pos - 1;
}

}  // namespace text
