// The directory part of a Windows path, by the rule the program's names are built on.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace text {

/// path cut after its last "\" or ":", which stays; empty when it has neither. A byte that is
/// the second byte of a double-byte character (is_lead_byte says which bytes begin one) never
/// counts as a separator.
std::string ExtractFilePath(std::string_view path, const std::function<bool(unsigned char)>& is_lead_byte);

}  // namespace text
