// Bytes held for later: in memory while they are few, in a temporary file of the process's
// own once they are many, so memory stays bounded whatever their number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/large_buffer.h"
#include "platform/owned_file.h"

namespace platform {

/// Holds appended bytes in memory up to threshold bytes in all, and beyond it in a file in
/// folder (the system's temporary folder when empty) that has no name (or loses it at once),
/// so nobody else can open, shorten or rewrite it. Where no such file can be made or written,
/// the bytes stay in memory. Nothing throws.
class SpillStore {
 public:
  explicit SpillStore(size_t threshold, std::string folder = {});
  ~SpillStore();
  SpillStore(const SpillStore&) = delete;
  SpillStore& operator=(const SpillStore&) = delete;

  /// Appends bytes; false only when neither the file nor memory could take them.
  bool Append(std::string_view bytes);
  /// Drops the bytes after the first size. Sizes and offsets are 64-bit: a 32-bit program's
  /// file holds more than its memory can.
  void Truncate(uint64_t size);
  uint64_t size() const { return size_; }
  /// True once the bytes live in the temporary file.
  bool in_file() const { return static_cast<bool>(file_); }
  /// Copies bytes [from, from + n) to standard output; false when not all got there.
  bool CopyToStdOut(uint64_t from, uint64_t n) const;
  /// Copies bytes [from, from + n) into into; false when they can't be read.
  bool ReadAt(uint64_t from, size_t n, char* into) const;
  /// Every byte held, unchanged while keeper is held (also after this store is gone): the
  /// memory itself, or a read-only mapping of the file. Nothing may be appended meanwhile.
  /// An empty keeper when the bytes can't be mapped.
  std::pair<std::shared_ptr<const void>, std::string_view> Share();

 private:
  bool MoveToFile();
  bool MoveToMemory();

  size_t threshold_;
  std::string folder_;
  std::shared_ptr<LargeBuffer> memory_;
  OwnedFile file_;
  uint64_t size_ = 0;
  bool file_refused_ = false;  // a file could not be made: memory from then on
};

/// A keeper's deleter for bytes that another module keeps (the program's report, held in the
/// window's part): letting go and giving pages back are that module's own calls.
struct ForeignKeeper {
  void* handle;
  void (*release)(void* handle);
  void (*release_pages)(void* handle, const char* at, size_t size);
  void operator()(const void*) const { release(handle); }
};

/// Takes the whole pages of part out of this process's resident memory where keeper is a
/// mapping made by MapFile (the file still holds them, and they come back when read again);
/// does nothing where keeper holds bytes in memory, which would be lost. A ForeignKeeper's
/// module is asked to do the same.
void ReleaseMappedPages(const std::shared_ptr<const void>& keeper, std::string_view part);

}  // namespace platform
