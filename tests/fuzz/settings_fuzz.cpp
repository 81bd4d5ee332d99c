// Settings files of any content: every lookup the program makes, integers read from what is
// found, and a value just set reading back while every other setting stays as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "text/read_integer.h"
#include "text/profile.h"
#include "text/profile_encoding.h"
#include "text/utf8_sequence.h"

using text::ParseSettingsInteger;
using text::ReadInteger;

namespace {

struct Setting {
  std::string_view section;
  std::string_view key;
};

// The eight switches, then the window placement.
constexpr Setting kSettings[] = {
    {"General", "AutoExit"},      {"General", "SaveWindowPos"}, {"LogTo", "Screen"},
    {"LogTo", "File"},            {"LogTo", "StdOut"},          {"SaveToFile", "Params"},
    {"SaveToFile", "Environment"}, {"SaveToFile", "StdInput"},  {"WindowPos", "Top"},
    {"WindowPos", "Left"},        {"WindowPos", "Height"},      {"WindowPos", "Width"},
};
constexpr size_t kSettingCount = sizeof kSettings / sizeof kSettings[0];
constexpr size_t kMaxValueBytes = 2047;

bool IsBlankOrQuote(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A' || c == '"' || c == '\'';
}

// The value bytes made into one that must survive a store and a lookup unchanged.
std::string StorableValue(std::string_view raw) {
  std::string value;
  for (char c : raw.substr(0, raw.find('\0'))) {
    if (c != '\r' && c != '\n') value += c;
  }
  if (value.size() > kMaxValueBytes) value.resize(kMaxValueBytes);
  while (!value.empty() && IsBlankOrQuote(value.back())) value.pop_back();
  size_t first = 0;
  while (first < value.size() && IsBlankOrQuote(value[first])) ++first;
  return value.substr(first);
}

// bytes as a UTF-16 file holds them and reads them back: every byte that starts no
// well-formed UTF-8 sequence made U+FFFD, full-width forms (EF BC 81 to EF BD 9E) made ASCII.
std::string WellFormed(std::string_view bytes) {
  std::string out;
  for (size_t pos = 0; pos < bytes.size();) {
    const size_t length = text::Utf8SequenceLength(bytes, pos);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      pos += 1;
      continue;
    }
    const char32_t c = text::Utf8CodePoint(reinterpret_cast<const unsigned char*>(bytes.data()) + pos, length);
    if (c >= 0xFF01 && c <= 0xFF5E) {
      out += static_cast<char>(c - 0xFF01 + 0x21);
    } else {
      out += bytes.substr(pos, length);
    }
    pos += length;
  }
  return out;
}

int ReadAsInteger(const std::optional<std::string>& value, int default_value) {
  std::optional<std::string_view> view;
  if (value) view = *value;
  return ReadInteger(view, default_value);
}

void CheckIntegerSpellings(uint32_t bits) {
  const int n = static_cast<int>(bits);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", bits);
  const std::string decimal = std::to_string(n);
  Check(ParseSettingsInteger(decimal) == n, "decimal");
  Check(ParseSettingsInteger("   " + decimal) == n, "leading spaces");
  Check(ParseSettingsInteger(std::string("$") + hex) == n, "$ hex");
  Check(ParseSettingsInteger(std::string("0x") + hex) == n, "0x hex");
  Check(ParseSettingsInteger(std::string("-$") + hex) == static_cast<int>(0u - bits), "negated hex");
  if (n >= 0) Check(ParseSettingsInteger("+" + decimal) == n, "plus sign");
}

}  // namespace

// Layout: byte 0 picks the setting to store, bytes 1-2 the value's length, then the value,
// then the settings content.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // A number read from anything is either the number or, when it isn't one, the default.
  const std::optional<int> raw_number = ParseSettingsInteger(input);
  Check(ReadInteger(input, 7) == raw_number.value_or(7), "raw input as integer");
  if (size >= 4) {
    CheckIntegerSpellings(static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                          static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24);
  }

  const size_t chosen = size > 0 ? data[0] % kSettingCount : 0;
  const size_t value_length = size > 2 ? (data[1] | size_t{data[2]} << 8) % 4096 : 0;
  std::string_view rest = input.substr(size > 2 ? 3 : size);
  const std::string value = StorableValue(rest.substr(0, value_length));
  rest.remove_prefix(value_length < rest.size() ? value_length : rest.size());
  const std::string_view content = rest;

  std::optional<std::string> before[kSettingCount];
  for (size_t i = 0; i < kSettingCount; ++i) {
    before[i] = text::FindProfileValue(content, kSettings[i].section, kSettings[i].key);
    if (before[i]) {
      Check(before[i]->size() <= kMaxValueBytes, "value longer than 2047 bytes");
      Check(before[i]->find_first_of("\r\n") == std::string::npos, "value holds a line end");
      const std::optional<int> number = ParseSettingsInteger(*before[i]);
      Check(ReadAsInteger(before[i], -3) == number.value_or(-3), "found value as integer");
    }
  }

  const Setting& target = kSettings[chosen];
  const std::string stored = text::SetProfileValue(content, target.section, target.key, value);
  Check(text::FindProfileValue(stored, target.section, target.key) == value, "value just set");
  for (size_t i = 0; i < kSettingCount; ++i) {
    if (i == chosen) continue;
    Check(text::FindProfileValue(stored, kSettings[i].section, kSettings[i].key) == before[i],
          "another setting changed");
  }

  // The placement is stored as four numbers one after another, as the window does.
  const int numbers[4] = {static_cast<int>(content.size()), -static_cast<int>(value.size()),
                          static_cast<int>(chosen), raw_number.value_or(0)};
  std::string placed(content);
  for (size_t i = 0; i < 4; ++i) {
    placed = text::SetProfileValue(placed, "WindowPos", kSettings[8 + i].key, std::to_string(numbers[i]));
  }
  for (size_t i = 0; i < kSettingCount; ++i) {
    const std::optional<std::string> now =
        text::FindProfileValue(placed, kSettings[i].section, kSettings[i].key);
    if (i < 8) {
      Check(now == before[i], "a switch changed when the placement was stored");
    } else {
      Check(now == std::to_string(numbers[i - 8]), "placement text read back");
      Check(ParseSettingsInteger(*now) == numbers[i - 8], "placement read back as a number");
    }
  }

  // The same bytes as a UTF-16 file, either byte order: unchanged text gives the file back
  // byte for byte (lone surrogates and an odd last byte included); a value stored reads back
  // as the text rules say, and what follows the changed stretch, the odd byte among it, stays.
  const std::string utf16_value = WellFormed(value);
  for (const bool little : {true, false}) {
    std::string file = little ? "\xFF\xFE" : "\xFE\xFF";
    file += content;
    const std::string decoded = text::ProfileTextOf(file);
    Check(text::ProfileBytesLike(file, decoded) == file, "UTF-16 file changed without a change");
    const std::string in_file = text::SetProfileValueInFile(file, target.section, target.key, utf16_value);
    Check(text::ProfileTextOf(in_file) == text::SetProfileValue(decoded, target.section, target.key, utf16_value),
          "UTF-16 store reads back differently");
    Check(in_file.substr(0, 2) == file.substr(0, 2), "byte-order mark changed");
    Check(in_file.size() % 2 == file.size() % 2, "odd last byte lost or gained");
    if (file.size() % 2 == 1) Check(in_file.back() == file.back(), "odd last byte changed");
  }
  return 0;
}
