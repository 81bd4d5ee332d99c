// Reading part of a file, and adding to the end of one that is there: for the small files a
// run keeps beside its own (the launch index), read at its two ends and added to a line at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace platform {

/// Bytes [offset, offset + max_bytes) of the regular file at path into bytes (fewer, or none,
/// where the file ends first; emptied unless kRead), looked at before it is opened as
/// ReadWholeFile does, so a FIFO or a device is never opened.
FileRead ReadFilePart(const std::string& path, uint64_t offset, size_t max_bytes, std::string& bytes);

/// Adds bytes at the end of the regular file at path in one write, so that lines added by
/// launches at once never mix. Nothing is made: false when no file is there, or a link, a
/// folder, a FIFO or a device stands under the name (none of them opened for writing), or not
/// every byte was written.
bool AppendToFile(const std::string& path, std::string_view bytes);

/// Whether a folder stands at path (links followed).
bool IsFolder(const std::string& path);

}  // namespace platform
