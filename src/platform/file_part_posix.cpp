#include "platform/file_part.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/owned_fd_posix.h"

namespace platform {

FileRead ReadFilePart(const std::string& path, uint64_t offset, size_t max_bytes, std::string& bytes) try {
  bytes.clear();
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR ? FileRead::kMissing : FileRead::kFailed;
  if (!S_ISREG(info.st_mode)) return FileRead::kNotAFile;
  const OwnedFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return errno == ENOENT || errno == ENOTDIR ? FileRead::kMissing : FileRead::kFailed;
  if (fstat(fd.get(), &info) != 0) return FileRead::kFailed;
  if (!S_ISREG(info.st_mode)) return FileRead::kNotAFile;
  if (offset > static_cast<uint64_t>(INT64_MAX)) return FileRead::kRead;
  // Not more than the file holds now, whatever was asked: a larger part is never reserved.
  if (info.st_size >= 0 && static_cast<uint64_t>(info.st_size) - std::min<uint64_t>(offset, info.st_size) < max_bytes) {
    max_bytes = static_cast<size_t>(static_cast<uint64_t>(info.st_size) - std::min<uint64_t>(offset, info.st_size));
  }
  bytes.resize(max_bytes);
  size_t got = 0;
  while (got < max_bytes) {
    const ssize_t n = pread(fd.get(), bytes.data() + got, max_bytes - got, static_cast<off_t>(offset + got));
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      bytes.clear();
      return FileRead::kFailed;
    }
  }
  bytes.resize(got);
  return FileRead::kRead;
} catch (const std::bad_alloc&) {
  bytes.clear();
  return FileRead::kFailed;
}

bool AppendToFile(const std::string& path, std::string_view bytes) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Without blocking and without following a link, in case the name was swapped meanwhile.
  const OwnedFd fd(open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  ssize_t n;
  do {
    n = write(fd.get(), bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  return n >= 0 && static_cast<size_t>(n) == bytes.size();
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace platform
