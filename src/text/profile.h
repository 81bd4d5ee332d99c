// Profile (INI) files held as bytes: looking a value up and setting one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace text {

/// The value of key in section, by the profile rules written down in the README (first
/// section and first key win, names match without regard to ASCII case, values trimmed and
/// unquoted, cut to 2047 bytes). nullopt when the section or key is missing.
std::optional<std::string> FindProfileValue(std::string_view content, std::string_view section,
                                            std::string_view key);

/// content with key in section set to value: an existing key keeps its line and spelling,
/// a new key goes after the section's last key, a new section is appended at the end. Every
/// other byte stays as it was; lines written end with CR LF.
std::string SetProfileValue(std::string_view content, std::string_view section,
                            std::string_view key, std::string_view value);

}  // namespace text
