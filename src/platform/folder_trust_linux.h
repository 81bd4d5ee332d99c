// Whether a folder's path can be changed by anyone but this user and the system.
#pragma once

#include <string>

namespace platform {

/// True when folder is a directory and no one but this process's user and root can change what
/// a path under it names: every folder from "/" down is owned by one of them and writable by no
/// one else, unless it is sticky (where others can add names but not take or rename ours).
/// Symbolic links along the way are followed before the walk and refused during it.
bool OnlyWeCanChangeFolder(const std::string& folder);

}  // namespace platform
