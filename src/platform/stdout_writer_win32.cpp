#include "platform/stdout_writer.h"

#include <memory>
#include <new>
#include <windows.h>

#include "platform/win32_handles.h"

namespace platform {
namespace {

constexpr DWORD kBuffer = DWORD{1} << 20;

// The handle the launcher gave, when it gave one (nothing here changes it after the start).
HANDLE StdOut() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  return out != nullptr && out != INVALID_HANDLE_VALUE ? out : nullptr;
}

}  // namespace

void WriteStdOut(std::string_view bytes) {
  if (HANDLE out = StdOut()) WriteAllToHandle(out, bytes);
}

// Windows has no copy between two arbitrary handles in the kernel: a plain loop.
bool CopyFileToStdOut(NativeFile in, uint64_t from, uint64_t n) {
  HANDLE out = StdOut();
  if (out == nullptr) return false;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBuffer]);
  if (!buffer) return false;
  while (n > 0) {
    OVERLAPPED at {};
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD got = 0;
    const DWORD want = n < kBuffer ? static_cast<DWORD>(n) : kBuffer;
    if (!ReadFile(in, buffer.get(), want, &got, &at) || got == 0) return false;
    if (!WriteAllToHandle(out, {buffer.get(), got})) return false;
    from += got;
    n -= got;
  }
  return true;
}

}  // namespace platform
