// An open file (a POSIX descriptor, or a Windows handle) with one owner, closed on every path
// out of its scope. Spelled without system headers, so headers read on both systems can hold one.
#pragma once

#include <cstdint>

namespace platform {

#ifdef _WIN32
using NativeFile = void*;  // a HANDLE; null and INVALID_HANDLE_VALUE are none
#else
using NativeFile = int;  // a descriptor; any negative is none
#endif

/// True when file names an open file rather than none.
constexpr bool IsNativeFile(NativeFile file) noexcept {
#ifdef _WIN32
  return file != nullptr && reinterpret_cast<std::intptr_t>(file) != -1;
#else
  return file >= 0;
#endif
}

/// Per system: closes file; false when the system reports an error (a write it deferred failed).
bool CloseNativeFile(NativeFile file) noexcept;

/// Owns a file (or none) and closes it when destroyed or reset. Moves, never copies.
class OwnedFile {
 public:
#ifdef _WIN32
  static constexpr NativeFile kNone = nullptr;
#else
  static constexpr NativeFile kNone = -1;
#endif

  OwnedFile() noexcept = default;
  explicit OwnedFile(NativeFile file) noexcept : file_(file) {}
  OwnedFile(OwnedFile&& other) noexcept : file_(other.Release()) {}
  OwnedFile& operator=(OwnedFile&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  ~OwnedFile() { Reset(); }

  NativeFile get() const noexcept { return file_; }
  explicit operator bool() const noexcept { return IsNativeFile(file_); }

  /// Gives the file up without closing it; the owner then holds none.
  NativeFile Release() noexcept {
    const NativeFile file = file_;
    file_ = kNone;
    return file;
  }
  /// Closes the file held (if any) and takes file instead.
  void Reset(NativeFile file = kNone) noexcept {
    if (IsNativeFile(file_)) CloseNativeFile(file_);
    file_ = file;
  }
  /// Closes now, for a writer that must know: false when closing reports an error. The owner
  /// holds none afterwards either way.
  bool Close() noexcept {
    if (!IsNativeFile(file_)) return true;
    return CloseNativeFile(Release());
  }

 private:
  NativeFile file_ = kNone;
};

}  // namespace platform
