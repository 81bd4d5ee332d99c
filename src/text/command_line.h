// Raw command lines: built from an argument vector, and split into parameters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text {

/// Joins args with single spaces; an empty argument, or one holding a byte from 1 to 32 or
/// DEL, is wrapped in double quotes. Quote characters inside an argument are left as they are.
std::string BuildCommandLine(const std::vector<std::string>& args);

/// Splits a raw command line into its tokens, token 0 (the program name) included. Stops
/// after the first empty token after token 0, which is not included.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace text
