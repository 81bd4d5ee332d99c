// The process's standard output.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/owned_file.h"

namespace platform {

/// Writes bytes to standard output unchanged and completely, so a reader at the other end of
/// a pipe has all of it at once. A missing, closed or failing output ends the write silently.
void WriteStdOut(std::string_view bytes);

/// Copies bytes [from, from + n) of an open file to
/// standard output, by the kernel where the kinds of both allow it, else through a buffer.
/// False when not all of them got there (a missing, closed or failing output).
bool CopyFileToStdOut(NativeFile file, uint64_t from, uint64_t n);

}  // namespace platform
