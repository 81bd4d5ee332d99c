// The process environment block.
#pragma once

#include <optional>
#include <string>

namespace platform {

/// Every entry of the environment as it stands, in order, exactly as stored, each followed by
/// CR LF. Read once at start, before any library can change it.
std::string EnvironmentText();

/// The value of the variable name as it stands; nullopt when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);

}  // namespace platform
