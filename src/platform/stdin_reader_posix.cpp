#include "platform/stdin_reader.h"

#include <unistd.h>

#include "platform/fd_posix.h"
#include "platform/process_start.h"

namespace platform {

bool AppendStdInLines(LargeBuffer& text) {
  // A descriptor that was closed at start now holds the null device, which is not ours to read.
  if (!CapturedStart().stdin_usable) return false;
  return AppendLinesFromFd(STDIN_FILENO, text);
}

size_t ExpectedStdInSize() { return CapturedStart().stdin_usable ? ExpectedInputSize(STDIN_FILENO) : 0; }

}  // namespace platform
