#include "platform/file_io.h"

#include <cerrno>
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

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  // Each missing folder from the top down; one made by someone else meanwhile is as good.
  for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
    mkdir(folder.substr(0, at).c_str(), 0700);
  }
  if (folder.back() != '/') mkdir(folder.c_str(), 0700);
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

FileRead ReadWholeFile(const std::string& path, std::string& bytes) try {
  bytes.clear();
  const OwnedFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return errno == ENOENT || errno == ENOTDIR ? FileRead::kMissing : FileRead::kFailed;
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) return FileRead::kFailed;
  if (!S_ISREG(info.st_mode)) return FileRead::kNotAFile;
  if (info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
  char block[65536];
  for (;;) {
    const ssize_t n = read(fd.get(), block, sizeof block);
    if (n > 0) {
      bytes.append(block, static_cast<size_t>(n));
    } else if (n == 0) {
      return FileRead::kRead;
    } else if (errno != EINTR) {
      bytes.clear();
      return FileRead::kFailed;
    }
  }
} catch (const std::bad_alloc&) {
  bytes.clear();
  bytes.shrink_to_fit();
  return FileRead::kFailed;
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

}  // namespace platform
