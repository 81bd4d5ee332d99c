// A Windows handle with one owner, closed on every path out of its scope.
#pragma once

#include <windows.h>

namespace platform {

/// Owns a kernel object handle (or none: null or INVALID_HANDLE_VALUE, as the functions that
/// open one return on failure) and closes it when destroyed or reset. Moves, never copies.
class OwnedHandle {
 public:
  OwnedHandle() noexcept = default;
  explicit OwnedHandle(HANDLE handle) noexcept : handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.Release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { Reset(); }

  HANDLE get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

  /// Gives the handle up without closing it; the owner then holds none.
  HANDLE Release() noexcept {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
  }
  /// Closes the handle held (if any) and takes handle instead.
  void Reset(HANDLE handle = nullptr) noexcept {
    if (*this) CloseHandle(handle_);
    handle_ = handle;
  }
  /// Closes now, for a writer that must know: false when CloseHandle fails. The owner holds
  /// none afterwards either way.
  bool Close() noexcept {
    if (!*this) return true;
    return CloseHandle(Release()) != FALSE;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace platform
