// Removing one of the program's own files from a folder.
#pragma once

#include <string>

namespace platform {

/// Removes the entry name in folder (given with its trailing separator) when it is a regular
/// file: a link (to anything), a folder, a FIFO or a device under the name is left as it is,
/// and no link is followed. A link swapped in while this looks is removed, never its target.
/// False when nothing was removed.
bool RemoveRegularFile(const std::string& folder, const std::string& name);

}  // namespace platform
