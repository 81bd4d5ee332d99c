// Report bytes as a view shows them: UTF-8 decoded, NUL as a visible symbol (U+2400), every
// byte that is no part of a well-formed sequence as U+FFFD. Files and standard output keep the
// exact bytes instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace view {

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

/// symbol in UTF-8 into out (room for 4); returns the bytes written.
size_t EncodeUtf8(char32_t symbol, char* out);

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
