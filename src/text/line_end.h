// The one line break of everything the program writes.
#pragma once

#include <string_view>

namespace text {

/// CR LF ends every line of the report, of each side file and of a stored settings line.
inline constexpr std::string_view kCrLf = "\r\n";

}  // namespace text
