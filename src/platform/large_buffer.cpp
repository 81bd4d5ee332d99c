#include "platform/large_buffer.h"

#include <cstring>
#include <new>

// The parts that are the same on every system; Reserve and the destructor are per system.
namespace platform {

bool LargeBuffer::TryReserve(size_t capacity) noexcept {
  try {
    Reserve(capacity);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void LargeBuffer::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (bytes.size() > capacity_ - size_) {
    size_t needed = size_ + bytes.size();
    Reserve(needed > 2 * capacity_ ? needed : 2 * capacity_);
  }
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void LargeBuffer::Truncate(size_t size) {
  if (size < size_) size_ = size;
}

}  // namespace platform
