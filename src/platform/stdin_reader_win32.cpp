#include "platform/stdin_reader.h"

#include <windows.h>


namespace platform {
namespace {

// The handle when it was usable at start (present, and not a console).
HANDLE UsableStdIn(const ProcessStart& start) { return start.stdin_usable ? GetStdHandle(STD_INPUT_HANDLE) : nullptr; }

}  // namespace

bool ReadStdInLines(const ProcessStart& start, const LineTextOut& out, const LineTextOut& received) {
  return UsableStdIn(start) != nullptr && ReadLines(ReadStdInBlock, out, received);
}

std::ptrdiff_t ReadStdInBlock(char* into, size_t n) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const DWORD want = n < (DWORD{1} << 30) ? static_cast<DWORD>(n) : DWORD{1} << 30;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, into, want, &got, nullptr)) {
      // A pipe whose writer has gone has simply ended.
      const DWORD error = GetLastError();
      return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : -1;
    }
    if (got > 0) return static_cast<std::ptrdiff_t>(got);
    // A message-mode pipe may deliver an empty message; only files and byte pipes end so.
    if (GetFileType(in) == FILE_TYPE_PIPE) {
      DWORD flags = 0;
      if (GetNamedPipeInfo(in, &flags, nullptr, nullptr, nullptr) && (flags & PIPE_TYPE_MESSAGE)) continue;
    }
    return 0;
  }
}

size_t ExpectedStdInSize(const ProcessStart& start) {
  HANDLE in = UsableStdIn(start);
  if (in == nullptr || GetFileType(in) != FILE_TYPE_DISK) return 0;
  LARGE_INTEGER size {};
  LARGE_INTEGER offset {};
  if (!GetFileSizeEx(in, &size) || !SetFilePointerEx(in, LARGE_INTEGER{}, &offset, FILE_CURRENT)) return 0;
  if (offset.QuadPart >= size.QuadPart) return 0;
  return static_cast<size_t>(size.QuadPart - offset.QuadPart);
}

}  // namespace platform
