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

}  // namespace platform
