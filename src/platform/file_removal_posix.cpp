#include "platform/file_removal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/owned_fd_posix.h"

namespace platform {

bool RemoveRegularFile(const std::string& folder, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return false;
  // The folder is held open, so the name is looked at and removed in the same folder even
  // when a folder of its path is renamed meanwhile.
  const OwnedFd directory(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory) return false;
  struct stat status {};
  if (fstatat(directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  // Whatever took the name since is at worst a link or a file, removed itself: unlinkat never
  // follows a link and refuses a folder.
  return unlinkat(directory.get(), name.c_str(), 0) == 0;
}

}  // namespace platform
