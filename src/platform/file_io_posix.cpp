#include "platform/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fd_posix.h"
#include "platform/owned_fd_posix.h"

namespace platform {

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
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

// Read from /proc rather than by setting it, which would race with other threads' creations.
mode_t CurrentUmask() {
  std::string status;
  if (ReadWholeFile("/proc/self/status", status) == FileRead::kRead) {
    size_t at = status.find("\nUmask:");
    if (at != std::string::npos) return static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8));
  }
  return 022;
}

// Fills the trailing XXXXXX of pattern with letters and digits that differ from call to call.
void DrawName(std::string& pattern) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static unsigned long counter = 0;
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long bits = static_cast<unsigned long long>(now.tv_nsec) * 2654435761ULL ^
                            (static_cast<unsigned long long>(getpid()) << 20) ^ (++counter * 40503ULL);
  for (size_t i = pattern.size() - 6; i < pattern.size(); ++i) {
    pattern[i] = kLetters[bits % (sizeof kLetters - 1)];
    bits /= sizeof kLetters - 1;
  }
}

void SyncFolderOf(const std::string& path) {
  const std::string folder = DirectoryOf(path);
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

struct NewContent {
  std::string_view bytes;
  mode_t mode;
  const struct stat* owner;  // the file whose owner to keep, or none
  bool durable;              // fsync file and folder: the settings must survive a crash
};

// Writes content into a file beside target and renames it over target. The new file has no
// name while it is written (a kill simply discards it) and gets one only for the instant
// before the rename; where that can't be done (a file system without O_TMPFILE, no /proc to
// link it by), a named temporary file serves.
bool WriteBesideAndRename(const std::string& target, const NewContent& content, bool anonymous = true) {
  const std::string directory = DirectoryOf(target);
  const std::string folder = directory.empty() ? "." : directory;
  const std::string temp_pattern = directory + ".tarvel-XXXXXX";

  int fd = anonymous ? open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
  if (anonymous && fd < 0) return WriteBesideAndRename(target, content, false);
  std::string temp = temp_pattern;
  if (!anonymous) {
    fd = mkstemp(temp.data());
    if (fd < 0) return false;
  }
  // Keep the owner when root stores another user's file; elsewhere this simply fails.
  if (content.owner != nullptr) (void)!fchown(fd, content.owner->st_uid, content.owner->st_gid);
  bool ok = fchmod(fd, content.mode) == 0 && WriteAll(fd, content.bytes) && (!content.durable || fsync(fd) == 0);
  bool named = !anonymous;
  if (ok && anonymous) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100 && !named; ++attempt) {
      temp = temp_pattern;
      DrawName(temp);
      named = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0;
      if (!named && errno != EEXIST) break;
    }
    if (!named && errno == ENOENT) {
      close(fd);
      return WriteBesideAndRename(target, content, false);
    }
    ok = named;
  }
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), target.c_str()) == 0) {
    if (content.durable) SyncFolderOf(target);
    return true;
  }
  if (named) unlink(temp.c_str());
  return false;
}

}  // namespace

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  return WriteBesideAndRename(path, {bytes, static_cast<mode_t>(0666 & ~CurrentUmask()), nullptr, false});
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
  const mode_t mode = existed ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
  return WriteBesideAndRename(target, {bytes, mode, existed ? &old : nullptr, true});
}

}  // namespace platform
