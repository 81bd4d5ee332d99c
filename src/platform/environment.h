// The process environment block.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Every entry of the environment as it stands, in order, exactly as stored. Read once at
/// start, before any library can change it.
std::vector<std::string> ReadEnvironment();

/// The value entries give the variable name, found as the system finds it (on Windows
/// regardless of case); nullopt when it is not set.
std::optional<std::string> EnvironmentValue(const std::vector<std::string>& entries, std::string_view name);

}  // namespace platform
