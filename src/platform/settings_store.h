// Storing the settings file: a file the user keeps, so it stays the file it was.
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// Puts bytes into the settings file at path, keeping its permissions, owner and attributes.
/// Replaced through a new file beside it where the folder takes new files; where the folder
/// refuses them but the file may be written, rewritten in place in one write. False, the file
/// as it was, when neither may be done (a read-only file, not a regular file, a full disk).
bool StoreSettingsFile(const std::string& path, std::string_view bytes);

/// Rewrites the existing regular file at path in place with bytes: room for them is taken
/// first, then they are written in one pass from the start and the file cut to their size.
/// False, nothing written, when the file can't be opened for writing or no room is left.
bool RewriteFileInPlace(const std::string& path, std::string_view bytes);

}  // namespace platform
