#include "text/profile_encoding.h"

#include <cstdint>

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

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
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

}  // namespace

std::string ProfileTextOf(std::string_view file_bytes) {
  const Utf16 order = Utf16Of(file_bytes);
  if (order == Utf16::kNone) return std::string(file_bytes);
  std::string text;
  text.reserve(file_bytes.size());
  auto unit_at = [&](size_t i) {
    const auto a = static_cast<unsigned char>(file_bytes[i]);
    const auto b = static_cast<unsigned char>(file_bytes[i + 1]);
    return order == Utf16::kLittleEndian ? static_cast<uint32_t>(a | (b << 8)) : static_cast<uint32_t>((a << 8) | b);
  };
  for (size_t i = 2; i + 1 < file_bytes.size(); i += 2) {
    uint32_t unit = unit_at(i);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < file_bytes.size()) {
      const uint32_t next = unit_at(i + 2);
      if (next >= 0xDC00 && next < 0xE000) {
        AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(text, unit >= 0xD800 && unit < 0xE000 ? kReplacement : unit);
  }
  return text;
}

std::string ProfileBytesLike(std::string_view original, std::string_view text) {
  const Utf16 order = Utf16Of(original);
  if (order == Utf16::kNone) return std::string(text);
  std::string bytes;
  bytes.reserve(2 + text.size() * 2);
  AppendUnit(bytes, 0xFEFF, order);
  for (size_t pos = 0; pos < text.size();) {
    // A byte that starts no well-formed sequence is one replacement character.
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
  return bytes;
}

}  // namespace text
