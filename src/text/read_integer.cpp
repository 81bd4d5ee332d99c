/*
 * Turns the text of a settings value into a 32-bit int, with the caller's default standing in when
 * the value is missing or isn't a number. The profile readers get the text from FindProfileValue
 * and pass it through ReadInteger to ParseSettingsInteger, which picks hexadecimal or decimal by
 * the prefix. Both digit parsers take the whole text or nothing, so "12ab" gives the default and
 * not 12.
 */
#include "text/read_integer.h"

#include <cstdint>
#include <string>

#include "text/profile.h"

namespace text {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// All of digits as one hexadecimal number of at most 32 bits; leading zeros don't count.
std::optional<uint32_t> ParseHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    // value is at most UINT32_MAX before this step, so the 64-bit sum can't overflow; "100000000"
    // fails at its ninth digit, while "00000000FF" is 255.
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// All of digits as a decimal magnitude no larger than limit.
std::optional<uint32_t> ParseDecimal(std::string_view digits, uint32_t limit) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

std::optional<int> ParseSettingsInteger(std::string_view text) {
  // A leading "0x" of a longer text stands for "$": no spaces or sign can come before it.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::optional<uint32_t> hex = ParseHex(text.substr(2));
    if (!hex) return std::nullopt;
    // The top bit becomes the sign: "0xFFFFFFFF" is -1.
    return static_cast<int>(*hex);
  }

  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  std::string_view rest = text.substr(pos);

  size_t hex_prefix = 0;
  if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    hex_prefix = 1;
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    hex_prefix = 2;
  }
  if (hex_prefix != 0) {
    std::optional<uint32_t> hex = ParseHex(rest.substr(hex_prefix));
    if (!hex) return std::nullopt;
    // Hexadecimal spells the 32-bit pattern, so a minus wraps around instead of failing.
    uint32_t bits = negative ? 0u - *hex : *hex;
    // "-$1" gives the pattern FFFFFFFF, which is -1, and "-$FFFFFFFF" gives 1.
    return static_cast<int>(bits);
  }

  constexpr uint32_t kMaxPositive = 2147483647u;
  // The negative side reaches one further: "-2147483648" parses, "2147483648" is nullopt.
  std::optional<uint32_t> magnitude = ParseDecimal(rest, negative ? kMaxPositive + 1 : kMaxPositive);
  if (!magnitude) return std::nullopt;
  // Negated while unsigned, because 2147483648 doesn't fit an int before its sign is applied.
  return negative ? static_cast<int>(0u - *magnitude) : static_cast<int>(*magnitude);
}

int ReadInteger(const std::optional<std::string_view>& value, int default_value) {
  if (!value) return default_value;
  return ParseSettingsInteger(*value).value_or(default_value);
}

int ReadProfileInteger(std::string_view content, std::string_view section, std::string_view key,
                       int default_value) {
  std::optional<std::string> value = FindProfileValue(content, section, key);
  return value ? ReadInteger(std::string_view(*value), default_value) : default_value;
}

bool ReadProfileBool(std::string_view content, std::string_view section, std::string_view key,
                     bool default_value) {
  // Any number but 0 is true, -1 included; a word such as "yes" isn't a number and gives
  // default_value.
  return ReadProfileInteger(content, section, key, default_value ? 1 : 0) != 0;
}

}  // namespace text
