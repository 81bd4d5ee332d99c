// Report bytes as a view shows them: UTF-8 decoded, every byte that is no part of a
// well-formed sequence as U+FFFD (or in a code page, see ShowStrayBytesIn), and controls, separators and invisible format characters as
// visible symbols (NUL as U+2400). Files and standard output keep the exact bytes instead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8_sequence.h"

namespace view {

/// Bytes 0x80 to 0xFF in a single-byte code page, as UTF-16 (0 where the code page has no
/// character). Text that a system hands over in such a code page is no UTF-8.
using CodePageBytes = std::array<char16_t, 128>;

/// From now on a byte that is no part of a well-formed UTF-8 sequence shows as its character
/// in table (when it has one) instead of U+FFFD; nullptr goes back to U+FFFD. table must
/// outlive its use. Set once at start, before any text is shown.
void ShowStrayBytesIn(const CodePageBytes* table);

/// A piece of a line as shown, in UTF-16 (what both systems' text layouts take), and where
/// each of its units came from.
struct ShownText {
  std::u16string text;
  /// byte_of[i]: offset in the bytes of the character unit i belongs to; one more entry, the
  /// bytes' size, stands for the end.
  std::vector<uint32_t> byte_of;
};

/// bytes (at most 4 GiB, no line break among them) as shown, with the offsets of its units.
ShownText DecodeShown(std::string_view bytes);

/// UTF-16 units that bytes take as shown, without keeping them.
size_t ShownUnits(std::string_view bytes);

/// Writes bytes as shown in UTF-16 to out, which has room for ShownUnits(bytes) units; returns
/// the units written. For large texts: nothing is kept per unit.
size_t WriteShownUtf16(std::string_view bytes, char16_t* out);

/// Appends bytes as shown, encoded in UTF-8 (the clipboard's text of them), to out.
void AppendShownUtf8(std::string_view bytes, std::string& out);

/// The same for any byte container with append(const char*, size): a clipboard buffer of the
/// toolkit's own takes a large selection without a second copy.
template <typename Out>
void AppendShownUtf8To(std::string_view bytes, Out& out);

/// The next place from `from` on where the shown form differs from the bytes: `at` (or
/// bytes.size() when there is none), the `length` of bytes there that show as one `symbol`.
struct ShownChange {
  size_t at;
  size_t length;
  char32_t symbol;
};
ShownChange NextShownChange(std::string_view bytes, size_t from);

using text::EncodeUtf8;

template <typename Out>
void AppendShownUtf8To(std::string_view bytes, Out& out) {
  for (size_t pos = 0; pos < bytes.size();) {
    const ShownChange change = NextShownChange(bytes, pos);
    if (change.at > pos) out.append(bytes.data() + pos, change.at - pos);
    if (change.at == bytes.size()) break;
    char symbol[4];
    out.append(symbol, EncodeUtf8(change.symbol, symbol));
    pos = change.at + change.length;
  }
}

}  // namespace view
