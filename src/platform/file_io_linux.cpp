#include "platform/file_io.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/owned_fd_posix.h"

namespace platform {

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::optional<std::string> MakeOwnFolders(const std::string& folder) {
  if (folder.empty()) return "no folder";
  // Each missing folder from the top down; one made by someone else meanwhile is judged below.
  const std::string path = folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
  struct stat info {};
  size_t at = path.find('/', 1);
  for (; at != std::string::npos && stat(path.substr(0, at).c_str(), &info) == 0; at = path.find('/', at + 1)) {
  }
  const std::string first_missing = at == std::string::npos ? path : path.substr(0, at);
  if (stat(first_missing.c_str(), &info) != 0) {
    const std::string parent = DirectoryOf(first_missing);
    if (stat(parent.c_str(), &info) == 0 && info.st_uid != geteuid()) {
      return parent + " belongs to another user";
    }
    for (; at != std::string::npos; at = path.find('/', at + 1)) mkdir(path.substr(0, at).c_str(), 0700);
    mkdir(path.c_str(), 0700);
  }
  // What could not be made is told where its files are tried, in the system's words.
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  if (info.st_uid != geteuid()) return "belongs to another user";
  if ((info.st_mode & 077) != 0) return "open to other users";
  return std::nullopt;
}

namespace {

constexpr int kMaxLinkDepth = 40;

// The file a path finally names, following symbolic links even when the last one dangles.
std::string FollowLinks(std::string path) {
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return path;
    target.resize(static_cast<size_t>(n));
    if (!target.empty() && target[0] != '/') {
      target = DirectoryOf(path) + target;
    }
    path = std::move(target);
  }
  return path;
}

}  // namespace

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  AtomicFile file(path);
  return file.Write(bytes) && file.Commit();
}

std::optional<std::string> NewFileRefusal(const std::string& folder) {
  // As AtomicFile opens its file: without a name where the system allows, else a named
  // temporary, whose name goes again right away.
  const std::string directory = folder.empty() ? "." : folder;
  if (access("/proc/self/fd", X_OK) == 0) {
    const OwnedFd unnamed(open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (unnamed) return std::nullopt;
  }
  std::string temp = folder + ".tarvel-XXXXXX";
  const OwnedFd named(mkostemp(temp.data(), O_CLOEXEC));
  if (!named) return std::string(std::strerror(errno));
  unlink(temp.c_str());
  return std::nullopt;
}

namespace {

// Opens path for reading only when it names a regular file. Looked at first (links followed),
// so a FIFO or a device is never opened: opening a FIFO releases a writer waiting on it, and
// opening a serial port raises its modem lines. Opened without blocking in case the name was
// swapped in between, and checked again once open.
FileRead OpenRegularFile(const std::string& path, OwnedFd& fd, struct stat& info) {
  if (stat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? FileRead::kMissing : FileRead::kFailed;
  }
  if (!S_ISREG(info.st_mode)) return FileRead::kNotAFile;
  fd.Reset(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return errno == ENOENT || errno == ENOTDIR ? FileRead::kMissing : FileRead::kFailed;
  if (fstat(fd.get(), &info) != 0) return FileRead::kFailed;
  return S_ISREG(info.st_mode) ? FileRead::kRead : FileRead::kNotAFile;
}

// Appends up to count bytes of fd to bytes; false on a read error.
bool ReadUpTo(int fd, std::string& bytes, size_t count) {
  char block[65536];
  while (count > 0) {
    const ssize_t n = read(fd, block, count < sizeof block ? count : sizeof block);
    if (n > 0) {
      bytes.append(block, static_cast<size_t>(n));
      count -= static_cast<size_t>(n);
    } else if (n == 0) {
      return true;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

FileRead ReadWholeFile(const std::string& path, std::string& bytes, size_t max_bytes) try {
  bytes.clear();
  OwnedFd fd;
  struct stat info {};
  const FileRead opened = OpenRegularFile(path, fd, info);
  if (opened != FileRead::kRead) return opened;
  // The size told is only a hint (a sparse file, a /proc file saying 0): the read itself stops
  // one byte past the bound.
  if (info.st_size > 0 && static_cast<uint64_t>(info.st_size) > max_bytes) return FileRead::kTooLarge;
  if (info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
  if (!ReadUpTo(fd.get(), bytes, max_bytes == SIZE_MAX ? SIZE_MAX : max_bytes + 1)) {
    bytes.clear();
    return FileRead::kFailed;
  }
  if (bytes.size() > max_bytes) {
    bytes.clear();
    bytes.shrink_to_fit();
    return FileRead::kTooLarge;
  }
  return FileRead::kRead;
} catch (const std::bad_alloc&) {
  bytes.clear();
  bytes.shrink_to_fit();
  return FileRead::kFailed;
}

FileRead ReadFileStart(const std::string& path, std::string& bytes, size_t max_bytes) try {
  bytes.clear();
  OwnedFd fd;
  struct stat info {};
  const FileRead opened = OpenRegularFile(path, fd, info);
  if (opened != FileRead::kRead) return opened;
  if (!ReadUpTo(fd.get(), bytes, max_bytes)) {
    bytes.clear();
    return FileRead::kFailed;
  }
  return FileRead::kRead;
} catch (const std::bad_alloc&) {
  bytes.clear();
  return FileRead::kFailed;
}

bool FileModifiedTime(const std::string& path, int64_t& nanoseconds) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 && lstat(path.c_str(), &info) != 0) return false;
  nanoseconds = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

bool ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  const std::string target = FollowLinks(path);
  struct stat old {};
  const bool existed = stat(target.c_str(), &old) == 0;
  if (existed) {
    if (!S_ISREG(old.st_mode)) return false;
    // Read-only stays read-only, for root too, as it would for a plain write elsewhere.
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(target.c_str(), W_OK) != 0) return false;
  }
  AtomicFile file(target);
  if (existed && !file.KeepAttributesOf(target)) return false;
  return file.Write(bytes) && file.Commit(/*durable=*/true);
}

std::string WhyNotReplaced(const std::string& path) {
  const int failed = errno;
  const std::string target = FollowLinks(path);
  struct stat old {};
  if (stat(target.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(old.st_mode)) return std::strerror(EPERM);
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(target.c_str(), W_OK) != 0) {
      return std::strerror(EACCES);
    }
  }
  if (std::optional<std::string> refused = NewFileRefusal(DirectoryOf(target))) return *refused;
  return std::strerror(failed != 0 ? failed : EIO);
}

}  // namespace platform
