#include "platform/large_buffer.h"

#include <cstring>
#include <new>
#include <windows.h>

namespace platform {
namespace {

// Address space is reserved generously and committed as the text grows, so the bytes already
// held stay where they are; only a text that outgrows its reservation moves once.
constexpr size_t kCommitStep = size_t{1} << 20;
constexpr size_t kMinReservation = size_t{256} << 20;

size_t RoundUp(size_t n, size_t step) { return (n + step - 1) / step * step; }

}  // namespace

LargeBuffer::~LargeBuffer() {
  if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
}

// capacity_ is the committed size; a new reservation is four times what it must hold.
void LargeBuffer::Reserve(size_t capacity) {
  if (capacity <= capacity_) return;
  const size_t commit = RoundUp(capacity, kCommitStep);
  if (data_ != nullptr) {
    MEMORY_BASIC_INFORMATION info {};
    // The committed part of a reservation is followed by its reserved part: commit in place.
    if (VirtualQuery(data_ + capacity_, &info, sizeof info) != 0 && info.State == MEM_RESERVE &&
        info.AllocationBase == data_ && info.RegionSize >= commit - capacity_) {
      if (VirtualAlloc(data_ + capacity_, commit - capacity_, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
        throw std::bad_alloc();
      }
      capacity_ = commit;
      return;
    }
  }
  const size_t reservation = RoundUp(commit * 4 > kMinReservation ? commit * 4 : kMinReservation, kCommitStep);
  char* fresh = static_cast<char*>(VirtualAlloc(nullptr, reservation, MEM_RESERVE, PAGE_NOACCESS));
  if (fresh == nullptr || VirtualAlloc(fresh, commit, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    if (fresh != nullptr) VirtualFree(fresh, 0, MEM_RELEASE);
    throw std::bad_alloc();
  }
  if (data_ != nullptr) {
    std::memcpy(fresh, data_, size_);
    VirtualFree(data_, 0, MEM_RELEASE);
  }
  data_ = fresh;
  capacity_ = commit;
}

}  // namespace platform
