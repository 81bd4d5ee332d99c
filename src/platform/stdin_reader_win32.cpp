#include "platform/stdin_reader.h"

#include <memory>
#include <windows.h>

#include "platform/process_start.h"
#include "text/stdin_lines.h"

namespace platform {
namespace {

constexpr DWORD kReadBlock = DWORD{256} << 10;

// The handle when it was usable at start (present, and not a console).
HANDLE UsableStdIn() { return CapturedStart().stdin_usable ? GetStdHandle(STD_INPUT_HANDLE) : nullptr; }

}  // namespace

bool AppendStdInLines(LargeBuffer& out) {
  HANDLE in = UsableStdIn();
  if (in == nullptr) return false;
  const size_t original_size = out.size();
  std::unique_ptr<char[]> block(new char[kReadBlock]);
  text::StdInLines lines(out);
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(in, block.get(), kReadBlock, &n, nullptr)) {
      // A pipe whose writer has gone has simply ended.
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      out.Truncate(original_size);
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

size_t ExpectedStdInSize() {
  HANDLE in = UsableStdIn();
  if (in == nullptr || GetFileType(in) != FILE_TYPE_DISK) return 0;
  LARGE_INTEGER size {};
  LARGE_INTEGER offset {};
  if (!GetFileSizeEx(in, &size) || !SetFilePointerEx(in, LARGE_INTEGER{}, &offset, FILE_CURRENT)) return 0;
  if (offset.QuadPart >= size.QuadPart) return 0;
  return static_cast<size_t>(size.QuadPart - offset.QuadPart);
}

}  // namespace platform
