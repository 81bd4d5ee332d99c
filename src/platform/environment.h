// The process environment block.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

/// Every entry of the environment as it stands, in order, exactly as stored, each followed by
/// CR LF; the offsets of LFs inside entries go to value_breaks. Read once at start, before any
/// library can change it.
std::string EnvironmentText(std::vector<size_t>& value_breaks);

/// The value of the variable name as it stands; nullopt when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);

}  // namespace platform
