#include "platform/large_buffer.h"

#include <cstring>
#include <new>
#include <sys/mman.h>

namespace platform {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t RoundUpToHugePage(size_t n) { return (n + kHugePage - 1) / kHugePage * kHugePage; }

// Asking is all: where transparent huge pages are off, the kernel simply says no.
void AdviseHugePages(char* data, size_t size) { madvise(data, size, MADV_HUGEPAGE); }

}  // namespace

LargeBuffer::~LargeBuffer() {
  if (data_ != nullptr) munmap(data_, capacity_);
}

void LargeBuffer::Reserve(size_t capacity) {
  if (capacity <= capacity_) return;
  size_t new_capacity = RoundUpToHugePage(capacity);
  void* mapped;
  if (data_ == nullptr) {
    mapped = mmap(nullptr, new_capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  } else {
    mapped = mremap(data_, capacity_, new_capacity, MREMAP_MAYMOVE);
  }
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(mapped);
  capacity_ = new_capacity;
  AdviseHugePages(data_, capacity_);
}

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
