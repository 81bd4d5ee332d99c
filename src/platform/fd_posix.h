// Reading and writing POSIX descriptors whole, whatever mode the launcher left them in.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/large_buffer.h"

namespace platform {

/// Writes every byte to fd, retrying partial writes and EINTR and waiting on a descriptor
/// left non-blocking. False when it fails or the other end is gone.
bool WriteAll(int fd, std::string_view bytes);

/// Reads fd to its end by the line rules, appending the line text to text; a non-blocking fd
/// is waited on. On a read error text is left as it was and false returned.
bool AppendLinesFromFd(int fd, LargeBuffer& text);

/// Bytes a regular file on fd holds from its offset on (0 when unknown or not a file).
size_t ExpectedInputSize(int fd);

}  // namespace platform
