#include "text/profile_encoding.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "text/profile.h"
#include "text/utf8_sequence.h"

namespace text {
namespace {

enum class Utf16 { kNone, kLittleEndian, kBigEndian };

Utf16 Utf16Of(std::string_view bytes) {
  if (bytes.size() < 2) return Utf16::kNone;
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  if (b0 == 0xFF && b1 == 0xFE) return Utf16::kLittleEndian;
  if (b0 == 0xFE && b1 == 0xFF) return Utf16::kBigEndian;
  return Utf16::kNone;
}

constexpr uint32_t kReplacement = 0xFFFD;

void AppendUnit(std::string& out, uint32_t unit, Utf16 order) {
  const char high = static_cast<char>(unit >> 8);
  const char low = static_cast<char>(unit & 0xFF);
  if (order == Utf16::kLittleEndian) {
    out += low;
    out += high;
  } else {
    out += high;
    out += low;
  }
}

// The text of a UTF-16 file, and where in the file each character of it starts: starts[t] is
// the byte offset of the unit behind text[t] at every character start, and
// starts[text.size()] is where the last whole unit ends.
std::string DecodeUtf16(std::string_view file_bytes, Utf16 order, std::vector<size_t>* starts) {
  std::string text;
  text.reserve(file_bytes.size());
  if (starts) starts->reserve(file_bytes.size() + 1);
  auto unit_at = [&](size_t i) {
    const auto a = static_cast<unsigned char>(file_bytes[i]);
    const auto b = static_cast<unsigned char>(file_bytes[i + 1]);
    return order == Utf16::kLittleEndian ? static_cast<uint32_t>(a | (b << 8)) : static_cast<uint32_t>((a << 8) | b);
  };
  size_t i = 2;
  for (; i + 1 < file_bytes.size(); i += 2) {
    const size_t at = i;
    uint32_t c = unit_at(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < file_bytes.size()) {
      const uint32_t next = unit_at(i + 2);
      if (next >= 0xDC00 && next < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
        i += 2;
      }
    }
    if (c >= 0xD800 && c < 0xE000) c = kReplacement;
    // Full-width forms read as their ASCII letters, as the system's conversion to its code
    // page makes them: a full-width 1 is a 1.
    if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFF01 - 0x21;
    AppendUtf8(text, c);
    if (starts) starts->resize(text.size(), at);
  }
  if (starts) starts->push_back(i);
  return text;
}

// text (well-formed UTF-8 but for stray bytes, each one replacement character) as UTF-16
// units in the given order, appended to bytes.
void AppendUtf16(std::string& bytes, std::string_view text, Utf16 order) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = Utf8SequenceLength(text, pos);
    const uint32_t c = length == 0 ? kReplacement
                                   : Utf8CodePoint(reinterpret_cast<const unsigned char*>(text.data()) + pos, length);
    pos += length == 0 ? 1 : length;
    if (c >= 0x10000) {
      AppendUnit(bytes, 0xD800 + ((c - 0x10000) >> 10), order);
      AppendUnit(bytes, 0xDC00 + ((c - 0x10000) & 0x3FF), order);
    } else {
      AppendUnit(bytes, c, order);
    }
  }
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string ProfileTextOf(std::string_view file_bytes) {
  const Utf16 order = Utf16Of(file_bytes);
  if (order == Utf16::kNone) return std::string(file_bytes);
  return DecodeUtf16(file_bytes, order, nullptr);
}

std::string ProfileBytesLike(std::string_view original, std::string_view text) {
  const Utf16 order = Utf16Of(original);
  if (order == Utf16::kNone) return std::string(text);
  std::vector<size_t> starts;
  const std::string old_text = DecodeUtf16(original, order, &starts);
  // Only the stretch where the texts differ is encoded anew; the file's own bytes stand for
  // the rest, so units that decode to a replacement (a lone surrogate) and an odd last byte
  // survive. The stretch is widened to whole characters.
  const size_t shorter = std::min(old_text.size(), text.size());
  size_t head = 0;
  while (head < shorter && old_text[head] == text[head]) ++head;
  size_t tail = 0;
  while (tail < shorter - head && old_text[old_text.size() - 1 - tail] == text[text.size() - 1 - tail]) ++tail;
  while (head > 0 && IsContinuation(old_text[head])) --head;
  while (tail > 0 && IsContinuation(old_text[old_text.size() - tail])) --tail;
  const size_t old_end = old_text.size() - tail;
  std::string bytes;
  bytes.reserve(original.size() + 2 * (text.size() - head - tail) + 2);
  bytes.append(original.substr(0, starts[head]));
  AppendUtf16(bytes, text.substr(head, text.size() - tail - head), order);
  bytes.append(original.substr(starts[old_end]));
  return bytes;
}

std::string SetProfileValueInFile(std::string_view file_bytes, std::string_view section,
                                  std::string_view key, std::string_view value) {
  return ProfileBytesLike(file_bytes, SetProfileValue(ProfileTextOf(file_bytes), section, key, value));
}

}  // namespace text
