// Names of the files in one folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Names (without the folder) of the entries in folder whose names end with suffix, in no
/// particular order; empty when the folder can't be read.
std::vector<std::string> FileNamesEndingWith(const std::string& folder, std::string_view suffix);

}  // namespace platform
