#include "platform/large_buffer.h"

#include <cstring>
#include <new>
#include <sys/mman.h>

namespace platform {
namespace {

// Growth in steps of 2 MiB. No huge pages are asked for: where the kernel compacts memory to
// give them, a fault can stall for seconds, so a run's time would depend on the machine's past.
constexpr size_t kStep = size_t{2} << 20;

size_t RoundUpToStep(size_t n) { return (n + kStep - 1) / kStep * kStep; }

}  // namespace

LargeBuffer::~LargeBuffer() {
  if (data_ != nullptr) munmap(data_, capacity_);
}

void LargeBuffer::Reserve(size_t capacity) {
  if (capacity <= capacity_) return;
  size_t new_capacity = RoundUpToStep(capacity);
  void* mapped;
  if (data_ == nullptr) {
    mapped = mmap(nullptr, new_capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  } else {
    mapped = mremap(data_, capacity_, new_capacity, MREMAP_MAYMOVE);
  }
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(mapped);
  capacity_ = new_capacity;
}

}  // namespace platform
