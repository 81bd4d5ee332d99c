// An append-only byte buffer for texts of any size, such as a report holding all of
// standard input.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

/// Grows without copying the bytes already held where the system allows (remapping pages, or
/// committing more of a reservation). Running out of memory throws std::bad_alloc, as
/// std::string does.
class LargeBuffer {
 public:
  LargeBuffer() = default;
  ~LargeBuffer();
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  /// Makes room for at least capacity bytes in all; touches no memory.
  void Reserve(size_t capacity);
  /// Reserve as a hint: false, and nothing changed, when the room can't be had.
  bool TryReserve(size_t capacity) noexcept;
  void Append(std::string_view bytes);
  /// Room for n more bytes after the content, to be written directly and then taken into the
  /// content with Extend; valid until the next call that changes the buffer.
  char* TailSpace(size_t n) {
    if (n > capacity_ - size_) Reserve(size_ + n > 2 * capacity_ ? size_ + n : 2 * capacity_);
    return data_ + size_;
  }
  void Extend(size_t n) { size_ += n; }
  /// Shrinks the content to its first size bytes (no-op when already shorter).
  void Truncate(size_t size);

  std::string_view View() const { return {data_, size_}; }
  size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace platform
