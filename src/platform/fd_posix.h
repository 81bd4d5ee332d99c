// Reading and writing POSIX descriptors whole, whatever mode the launcher left them in, and
// the other small POSIX steps the POSIX implementations share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// Writes every byte to fd, retrying partial writes and EINTR and waiting on a descriptor
/// left non-blocking. False when it fails or the other end is gone; stored, when given, grows
/// by the bytes that got there either way.
bool WriteAll(int fd, std::string_view bytes, uint64_t* stored = nullptr);

/// One read of up to n bytes from fd, retrying EINTR and waiting on a descriptor left
/// non-blocking: the bytes read, 0 at the end, -1 on failure.
std::ptrdiff_t ReadSome(int fd, char* into, size_t n);

/// Bytes a regular file on fd holds from its offset on (0 when unknown or not a file).
size_t ExpectedInputSize(int fd);

/// Where the symbolic link at path points, whatever its length; empty when it can't be read.
std::string ReadLink(const std::string& path);

}  // namespace platform
