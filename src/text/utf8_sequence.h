// Where one character of UTF-8 starts and ends, for text that may hold any bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

/// Length (1 to 4) of the well-formed UTF-8 sequence starting at bytes[pos], or 0 when none
/// starts there: a stray, overlong, surrogate or cut sequence, or pos at the end.
size_t Utf8SequenceLength(std::string_view bytes, size_t pos);

/// The code point of the well-formed sequence of length bytes (as Utf8SequenceLength gave it,
/// 1 to 4) at p.
char32_t Utf8CodePoint(const unsigned char* p, size_t length);

/// Where the character after the one starting at pos starts: a well-formed sequence moves as
/// a whole, any other byte on its own. pos < bytes.size().
size_t NextCharacter(std::string_view bytes, size_t pos);

/// Where the character that ends at pos starts, by the same rule. 0 < pos <= bytes.size().
size_t PreviousCharacter(std::string_view bytes, size_t pos);

}  // namespace text
