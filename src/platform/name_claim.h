// Claims on names that every process of the system sees, held until the process ends: how
// runs started in the same millisecond agree on who takes which time stamp.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class Claim {
  kClaimed,      // this process holds key now, until it ends
  kTaken,        // a living process (this one included) holds key
  kUnavailable,  // claims can't be made here; nothing is known about key
  kLetGo,        // this process held key while keep was asked, and let it go at once
};

/// Claims key among every process of the system for as long as this process lives. No file is
/// made: the claim ends with the process, however it ends. With keep, the claim is held while
/// keep is asked and kept only when it says so; otherwise released before this returns.
Claim ClaimUntilExit(std::string_view key, const std::function<bool()>& keep = {});

/// A short name for folder itself, the same whatever path leads to it (its device and file
/// number where the system gives them, else the path). Empty when the folder can't be looked at.
std::string FolderIdentity(const std::string& folder);

/// True when anything stands under path: a file, a folder, a device, a link (dangling or not).
/// A name that can't be looked at for another reason counts as taken too.
bool NameTaken(const std::string& path);

}  // namespace platform
