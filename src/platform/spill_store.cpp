#include "platform/spill_store.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "platform/spill_store_system.h"
#include "platform/stdout_writer.h"

namespace platform {

void ReleaseMappedPages(const std::shared_ptr<const void>& keeper, std::string_view part) {
  if (const ForeignKeeper* foreign = std::get_deleter<ForeignKeeper>(keeper)) {
    return foreign->release_pages(foreign->handle, part.data(), part.size());
  }
  const FileMapping* mapping = std::get_deleter<FileMapping>(keeper);
  if (mapping == nullptr) return;
  static const uintptr_t page = PageSize();
  const auto base = reinterpret_cast<uintptr_t>(mapping->base);
  const auto at = reinterpret_cast<uintptr_t>(part.data());
  const uintptr_t first = (std::max(at, base) + page - 1) & ~(page - 1);
  const uintptr_t end = std::min(at + part.size(), base + mapping->size) & ~(page - 1);
  if (first < end) DropResidentPages(reinterpret_cast<void*>(first), end - first);
}

SpillStore::SpillStore(size_t threshold, std::string folder) : threshold_(threshold), folder_(std::move(folder)) {}

SpillStore::~SpillStore() = default;

bool SpillStore::Append(std::string_view bytes) {
  // A total equal to the threshold stays in memory: at 100, 60 bytes held plus 40 stay, plus 41
  // move.
  if (!file_ && !file_refused_ && size_ + bytes.size() > threshold_) {
    if (!MoveToFile()) file_refused_ = true;
  }
  if (file_) {
    if (AppendToFile(file_.get(), bytes)) {
      size_ += bytes.size();
      return true;
    }
    // A full disk: what the file holds comes back into memory, and memory takes the rest.
    TruncateFile(file_.get(), size_);
    file_refused_ = true;
    if (!MoveToMemory()) return false;
  }
  try {
    if (!memory_) memory_ = std::make_shared<LargeBuffer>();
    memory_->Append(bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  size_ += bytes.size();
  return true;
}

bool SpillStore::MoveToFile() {
  OwnedFile file = CreateUnreachableFile(folder_);
  if (!file) return false;
  if (memory_ && !AppendToFile(file.get(), memory_->View())) return false;
  // Let go only once the file holds a full copy, so a failure above leaves the bytes in memory.
  memory_.reset();
  file_ = std::move(file);
  return true;
}

bool SpillStore::MoveToMemory() {
  if (size_ >= SIZE_MAX) return false;  // more than this process's memory can hold
  const size_t size = static_cast<size_t>(size_);
  try {
    auto memory = std::make_shared<LargeBuffer>();
    memory->Reserve(size + 1);
    char* into = memory->TailSpace(size);
    if (!ReadFileAt(file_.get(), 0, into, size)) return false;
    memory->Extend(size);
    memory_ = std::move(memory);
  } catch (const std::bad_alloc&) {
    return false;
  }
  file_.Reset();
  return true;
}

void SpillStore::Truncate(uint64_t size) {
  if (size >= size_) return;
  if (file_) {
    if (!TruncateFile(file_.get(), size)) return;
  } else if (memory_) {
    memory_->Truncate(static_cast<size_t>(size));  // in memory: below size_, which memory holds
  }
  size_ = size;
}

bool SpillStore::CopyToStdOut(uint64_t from, uint64_t n) const {
  if (from > size_ || n > size_ - from) return false;
  if (file_) return CopyFileToStdOut(file_.get(), from, n);
  if (n == 0) return true;
  WriteStdOut(memory_->View().substr(static_cast<size_t>(from), static_cast<size_t>(n)));
  return true;
}

bool SpillStore::ReadAt(uint64_t from, size_t n, char* into) const {
  if (from > size_ || n > size_ - from) return false;
  if (n == 0) return true;
  if (file_) return ReadFileAt(file_.get(), from, into, n);
  memory_->View().copy(into, n, static_cast<size_t>(from));
  return true;
}

std::pair<std::shared_ptr<const void>, std::string_view> SpillStore::Share() {
  if (!file_) {
    try {
      if (!memory_) memory_ = std::make_shared<LargeBuffer>();
    } catch (const std::bad_alloc&) {
      return {};
    }
    return {memory_, memory_->View()};
  }
  // Past what this process can map (a 32-bit one, 4 GiB), the bytes can't be had whole.
  if (size_ >= SIZE_MAX) return {};
  const char* data = nullptr;
  std::shared_ptr<const void> keeper = MapFile(file_.get(), static_cast<size_t>(size_), &data);
  if (!keeper) return {};
  return {std::move(keeper), std::string_view(data, static_cast<size_t>(size_))};
}

}  // namespace platform
