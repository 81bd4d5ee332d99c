// Where one character of UTF-8 starts and ends, for text that may hold any bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

/// Length (1 to 4) of the well-formed UTF-8 sequence starting at bytes[pos], or 0 when none
/// starts there: a stray, overlong, surrogate or cut sequence, or pos at the end.
size_t Utf8SequenceLength(std::string_view bytes, size_t pos);

/// The code point of the well-formed sequence of length bytes (as Utf8SequenceLength gave it,
/// 1 to 4) at p.
char32_t Utf8CodePoint(const unsigned char* p, size_t length);

/// c (below U+110000) in UTF-8 into out, which has room for 4 bytes; returns the bytes written.
size_t EncodeUtf8(char32_t c, char* out);

/// Appends c in UTF-8 to out.
void AppendUtf8(std::string& out, char32_t c);

/// Where the character after the one starting at pos starts: a well-formed sequence moves as
/// a whole, any other byte on its own. pos < bytes.size().
size_t NextCharacter(std::string_view bytes, size_t pos);

/// Where the character that ends at pos starts, by the same rule. 0 < pos <= bytes.size().
size_t PreviousCharacter(std::string_view bytes, size_t pos);

}  // namespace text
