// A POSIX descriptor with one owner, closed on every path out of its scope.
#pragma once

#include <unistd.h>

namespace platform {

/// Owns a descriptor (or none: -1) and closes it when destroyed or reset. Moves, never copies.
class OwnedFd {
 public:
  OwnedFd() noexcept = default;
  explicit OwnedFd(int fd) noexcept : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.Release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { Reset(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }

  /// Gives the descriptor up without closing it; the owner then holds none.
  int Release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  /// Closes the descriptor held (if any) and takes fd instead.
  void Reset(int fd = -1) noexcept {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  /// Closes now, for a writer that must know: false when close reports an error (a write the
  /// system deferred failed). The owner holds none afterwards either way.
  bool Close() noexcept {
    if (fd_ < 0) return true;
    return close(Release()) == 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace platform
