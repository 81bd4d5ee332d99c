// A settings file's bytes as profile text, for files written in UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace text {

/// The text the profile rules read: a file that starts with a UTF-16 byte-order mark (either
/// byte order) is decoded to UTF-8, as Windows reads a Unicode profile file into its 8-bit
/// code page (full-width forms become their ASCII letters, as the code page's best fit makes
/// them); any other file is taken byte for byte.
std::string ProfileTextOf(std::string_view file_bytes);

/// text, as changed from ProfileTextOf(original), in the encoding of original: a UTF-16 file
/// stays UTF-16 in its byte order with its byte-order mark, and only the stretch where text
/// differs is encoded anew (every other byte, a lone surrogate or an odd last byte among
/// them, stays as it was); any other file is taken as it is.
std::string ProfileBytesLike(std::string_view original, std::string_view text);

/// file_bytes with key in section set to value by SetProfileValue's rules, in the file's own
/// encoding; every byte outside the changed stretch stays as it was.
std::string SetProfileValueInFile(std::string_view file_bytes, std::string_view section,
                                  std::string_view key, std::string_view value);

}  // namespace text
