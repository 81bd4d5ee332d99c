#include "platform/stdin_reader.h"

#include <unistd.h>

#include "platform/fd_posix.h"

namespace platform {

bool ReadStdInLines(const ProcessStart& start, const LineTextOut& out, const LineTextOut& received) {
  // A descriptor that was closed at start now holds the null device, which is not ours to read.
  return start.stdin_usable && ReadLines(ReadStdInBlock, out, received);
}

std::ptrdiff_t ReadStdInBlock(char* into, size_t n) { return ReadSome(STDIN_FILENO, into, n); }

size_t ExpectedStdInSize(const ProcessStart& start) {
  return start.stdin_usable ? ExpectedInputSize(STDIN_FILENO) : 0;
}

}  // namespace platform
