// The process's standard input, read by the line rules of stdin_lines.h.
#pragma once

#include <cstddef>

#include "platform/large_buffer.h"

namespace platform {

/// Reads standard input to its end, appending its line text to text. With no usable standard
/// input, or on a read error, text is left as it was and false is returned.
bool AppendStdInLines(LargeBuffer& text);

/// Bytes standard input is expected to hold from here on (0 when unknown or empty).
size_t ExpectedStdInBytes();

}  // namespace platform
