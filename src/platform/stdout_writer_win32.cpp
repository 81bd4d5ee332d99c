/*
 * Writes to the standard output handle, either bytes given by the caller or a stretch of an open
 * file fed through one heap buffer.
 */
#include "platform/stdout_writer.h"

#include <memory>
#include <new>
#include <windows.h>

#include "platform/process_start.h"
#include "platform/win32_handles.h"

namespace platform {
namespace {

constexpr DWORD kBuffer = DWORD{1} << 20;

}  // namespace

void WriteStdOut(std::string_view bytes) {
  if (CapturedStart().stdout_usable) WriteAllToHandle(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

// Windows has no copy between two arbitrary handles in the kernel: a plain loop.
bool CopyFileToStdOut(NativeFile in, uint64_t from, uint64_t n) {
  if (!CapturedStart().stdout_usable) return false;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBuffer]);
  if (!buffer) return false;
  while (n > 0) {
    // The 64-bit position is split over two 32-bit fields: 0x100000005 becomes Offset 5 and
    // OffsetHigh 1.
    OVERLAPPED at {};
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD got = 0;
    const DWORD want = n < kBuffer ? static_cast<DWORD>(n) : kBuffer;
    // All n bytes are owed, so a file that ends early counts as a failure too.
    if (!ReadFile(in, buffer.get(), want, &got, &at) || got == 0) return false;
    if (!WriteAllToHandle(out, {buffer.get(), got})) return false;
    from += got;
    n -= got;
  }
  return true;
}

}  // namespace platform
