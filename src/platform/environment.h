// The process environment, as the report shows it.
#pragma once

#include <string>

namespace platform {

/// Every entry of environ in its order, exactly as stored, each followed by CR LF.
std::string EnvironmentText();

}  // namespace platform
