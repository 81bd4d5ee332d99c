// The process's standard output.
#pragma once

#include <string_view>

namespace platform {

/// Writes bytes to standard output unchanged and completely, so a reader at the other end of
/// a pipe has all of it at once. A missing, closed or failing output ends the write silently.
void WriteStdOut(std::string_view bytes);

}  // namespace platform
