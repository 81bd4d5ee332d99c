#include "platform/folder_trust_linux.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/owned_fd_posix.h"

namespace platform {
namespace {

bool Trusted(const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != 0 && st.st_uid != geteuid()) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0;
}

}  // namespace

bool OnlyWeCanChangeFolder(const std::string& folder) {
  char resolved[PATH_MAX];
  if (folder.empty() || realpath(folder.c_str(), resolved) == nullptr) return false;
  // Each step opened below the one checked before, never through a link: what was checked is
  // what the path names, and none of it can be swapped by someone else afterwards.
  OwnedFd at(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (!at || fstat(at.get(), &st) != 0 || !Trusted(st)) return false;
  std::string_view rest(resolved);
  while (!rest.empty()) {
    const size_t start = rest.find_first_not_of('/');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const std::string step(rest.substr(0, rest.find('/')));
    rest.remove_prefix(step.size());
    OwnedFd next(openat(at.get(), step.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next || fstat(next.get(), &st) != 0 || !Trusted(st)) return false;
    at = std::move(next);
  }
  return true;
}

}  // namespace platform
