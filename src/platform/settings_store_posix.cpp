#include "platform/settings_store.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fd_posix.h"
#include "platform/file_io.h"
#include "platform/owned_fd_posix.h"

namespace platform {
namespace {

// The folder of the file path finally names (links followed), or empty when it can't be told.
std::string RealFolderOf(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string folder = DirectoryOf(real);
  std::free(real);
  return folder;
}

// True when the file may be written but its folder takes no new file: the one case where a
// replacement can't work and a rewrite in place can.
bool OnlyInPlaceWorks(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Read-only stays read-only, for root too.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return false;
  const std::string folder = RealFolderOf(path);
  if (folder.empty()) return false;
  return faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM);
}

}  // namespace

bool RewriteFileInPlace(const std::string& path, std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>(LLONG_MAX)) return false;
  struct stat info {};
  // Looked at before it is opened: opening a FIFO releases a writer waiting on it, opening a
  // device may act on it. Without blocking, and checked again once open, for a name swapped in
  // between.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  OwnedFd fd(open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return false;
  bool ok = fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode);
  // Room first, kept beyond the end without growing the file, so a full disk stops the store
  // before a byte is changed; a file system that can't reserve room is written as it is.
  if (ok && !bytes.empty()) {
    ok = fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) == 0 || errno == EOPNOTSUPP;
  }
  ok = ok && WriteAll(fd.get(), bytes) && ftruncate(fd.get(), static_cast<off_t>(bytes.size())) == 0 &&
       fsync(fd.get()) == 0;
  return fd.Close() && ok;
}

bool StoreSettingsFile(const std::string& path, std::string_view bytes) {
  if (ReplaceWholeFile(path, bytes)) return true;
  return OnlyInPlaceWorks(path) && RewriteFileInPlace(path, bytes);
}

}  // namespace platform
