#include "platform/name_claim.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "platform/owned_fd_posix.h"

namespace platform {

// A socket bound to a name in the abstract namespace: atomic, visible to every process of the
// system (of the network namespace), and released by the kernel when the process ends.
Claim ClaimUntilExit(std::string_view key, const std::function<bool()>& keep) {
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  const std::string_view prefix = "tarvel/";
  if (1 + prefix.size() + key.size() > sizeof address.sun_path) return Claim::kUnavailable;
  std::memcpy(address.sun_path + 1, prefix.data(), prefix.size());
  std::memcpy(address.sun_path + 1 + prefix.size(), key.data(), key.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + prefix.size() + key.size());
  OwnedFd socket_fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket_fd) return Claim::kUnavailable;
  if (bind(socket_fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    return errno == EADDRINUSE ? Claim::kTaken : Claim::kUnavailable;
  }
  if (keep && !keep()) return Claim::kLetGo;  // the socket closes here
  socket_fd.Release();  // held until the process ends
  return Claim::kClaimed;
}

std::string FolderIdentity(const std::string& folder) {
  struct stat info {};
  if (stat(folder.empty() ? "." : folder.c_str(), &info) != 0) return {};
  char identity[64];
  std::snprintf(identity, sizeof identity, "%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  return identity;
}

bool NameTaken(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace platform
