#include "platform/stdin_reader.h"

#include <memory>
#include <windows.h>

#include "platform/stdin_lines.h"

namespace platform {
namespace {

constexpr DWORD kReadBlock = DWORD{256} << 10;

// The standard-input handle when it can deliver data; a console is a person at a keyboard,
// not input handed over, and counts as none.
HANDLE UsableStdIn() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return nullptr;
  DWORD mode = 0;
  if (GetConsoleMode(in, &mode)) return nullptr;
  return in;
}

}  // namespace

bool AppendStdInLines(LargeBuffer& text) {
  HANDLE in = UsableStdIn();
  if (in == nullptr) return false;
  const size_t original_size = text.size();
  std::unique_ptr<char[]> block(new char[kReadBlock]);
  StdInLines lines(text);
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(in, block.get(), kReadBlock, &n, nullptr)) {
      // A pipe whose writer has gone has simply ended.
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      text.Truncate(original_size);
      return false;
    }
    if (n == 0) {
      // A message-mode pipe may deliver an empty message; only files and byte pipes end so.
      if (GetFileType(in) == FILE_TYPE_PIPE) {
        DWORD flags = 0;
        if (GetNamedPipeInfo(in, &flags, nullptr, nullptr, nullptr) && (flags & PIPE_TYPE_MESSAGE)) continue;
      }
      break;
    }
    if (!lines.Feed({block.get(), n})) return true;
  }
  lines.Finish();
  return true;
}

size_t ExpectedStdInBytes() {
  HANDLE in = UsableStdIn();
  if (in == nullptr || GetFileType(in) != FILE_TYPE_DISK) return 0;
  LARGE_INTEGER size {};
  LARGE_INTEGER offset {};
  if (!GetFileSizeEx(in, &size) || !SetFilePointerEx(in, LARGE_INTEGER{}, &offset, FILE_CURRENT)) return 0;
  if (offset.QuadPart >= size.QuadPart) return 0;
  return static_cast<size_t>(size.QuadPart - offset.QuadPart);
}

}  // namespace platform
