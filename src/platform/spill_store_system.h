// The per-system steps of SpillStore (spill_store_linux.cpp, _win32.cpp); the store itself is
// the same everywhere (spill_store.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/owned_file.h"

namespace platform {

/// Per system: a temporary file nobody else can reach, open for reading and writing, or none.
OwnedFile CreateUnreachableFile(const std::string& folder);
/// Per system: writes all of bytes at the end of file.
bool AppendToFile(NativeFile file, std::string_view bytes);
/// Per system: cuts file to size bytes.
bool TruncateFile(NativeFile file, uint64_t size);
/// Per system: reads exactly n bytes at offset from file into into.
bool ReadFileAt(NativeFile file, uint64_t offset, char* into, size_t n);
/// The deleter of every keeper MapFile makes, so that such a keeper can be told from one that
/// holds bytes in memory; ends the mapping (per system).
struct FileMapping {
  void* base;
  size_t size;
  void operator()(const void*) const;
};
/// Per system: a read-only mapping of the first size bytes of file, kept until the keeper
/// goes; an empty keeper when it can't be made.
std::shared_ptr<const void> MapFile(NativeFile file, size_t size, const char** data);
/// Per system: the size of a page, and taking n bytes of whole pages from first out of this
/// process's resident memory.
size_t PageSize();
void DropResidentPages(void* first, size_t n);

}  // namespace platform
