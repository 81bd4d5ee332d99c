// Settings values read as integers.
#pragma once

#include <optional>
#include <string_view>

namespace text {

/// The 32-bit integer a settings value spells: leading spaces, an optional sign, then decimal
/// digits or hexadecimal after "$", "x", "X", "0x" or "0X". nullopt for anything else.
std::optional<int> ParseSettingsInteger(std::string_view text);

/// ParseSettingsInteger of value, or default_value when value is missing or not a number.
int ReadInteger(const std::optional<std::string_view>& value, int default_value);

/// ReadInteger of key in section of a settings file's content, and that compared with 0.
int ReadProfileInteger(std::string_view content, std::string_view section, std::string_view key,
                       int default_value);
bool ReadProfileBool(std::string_view content, std::string_view section, std::string_view key,
                     bool default_value);

}  // namespace text
