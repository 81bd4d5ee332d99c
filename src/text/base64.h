// Base64 (the standard alphabet, padded), for bytes carried inside text formats.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace text {

/// bytes as padded base64 in the standard alphabet.
std::string EncodeBase64(std::string_view bytes);

/// The bytes that padded base64 text spells; nullopt for anything else (a stray character,
/// a wrong length, bits left over after the last byte).
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace text
