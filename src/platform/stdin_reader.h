// Standard input, read to its end by the line rules.
#pragma once

#include <cstddef>

#include "platform/large_buffer.h"

namespace platform {

/// Appends the standard-input line text to text. With no usable standard input (closed at
/// start, or a terminal), or on a read error, text is left as it was and false returned.
bool AppendStdInLines(LargeBuffer& text);

/// Bytes standard input is expected to hold from here on (0 when unknown or unusable).
size_t ExpectedStdInSize();

}  // namespace platform
