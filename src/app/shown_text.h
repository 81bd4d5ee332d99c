// Report bytes as the window shows them: UTF-8 decoded, NUL as a visible symbol (U+2400),
// every byte that is no part of a well-formed sequence as U+FFFD. Files and standard output
// keep the exact bytes instead.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QString>

/// A piece of a line as shown, and where each of its UTF-16 units came from.
struct ShownText {
  QString text;
  /// byte_of[i]: offset in the bytes of the character unit i belongs to; one more entry, the
  /// bytes' size, stands for the end.
  std::vector<uint32_t> byte_of;
};

/// bytes (at most 4 GiB, no line break among them) as shown, with the offsets of its units.
ShownText DecodeShown(std::string_view bytes);

/// Appends bytes as shown, encoded in UTF-8: the clipboard's text of them.
void AppendShownUtf8(std::string_view bytes, QByteArray& out);
