// The process environment block.
#pragma once

#include <string>

namespace platform {

/// Every entry of the environment as it stands, in order, exactly as stored, each followed by
/// CR LF. Read once at start, before any library can change it.
std::string EnvironmentText();

}  // namespace platform
