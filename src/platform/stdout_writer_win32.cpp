#include "platform/stdout_writer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>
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

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// A console shows characters, not bytes: the report's ANSI text is handed over as the
// characters it stands for, as cmd's own echo shows them, whatever code page the console
// reads bytes in. A double-byte character cut between two writes waits for its second byte.
class ConsoleText {
 public:
  bool Write(HANDLE console, std::string_view bytes) {
    if (!pending_.empty() && !bytes.empty()) {
      pending_ += bytes.front();
      bytes.remove_prefix(1);
      if (!WriteWhole(console, std::exchange(pending_, std::string()))) return false;
    }
    size_t whole = 0;
    while (whole < bytes.size()) {
      const size_t step = IsDBCSLeadByte(static_cast<BYTE>(bytes[whole])) ? 2 : 1;
      if (whole + step > bytes.size()) break;
      whole += step;
    }
    pending_ = bytes.substr(whole);
    return WriteWhole(console, bytes.substr(0, whole));
  }

 private:
  // text: whole characters only.
  static bool WriteWhole(HANDLE console, std::string_view text) {
    for (size_t at = 0; at < text.size();) {
      size_t end = at;
      while (end < text.size() && end - at < kBuffer) end += IsDBCSLeadByte(static_cast<BYTE>(text[end])) ? 2 : 1;
      const int n = static_cast<int>(end - at);
      const int units = MultiByteToWideChar(CP_ACP, 0, text.data() + at, n, nullptr, 0);
      if (units <= 0) return false;
      std::wstring wide(static_cast<size_t>(units), L'\0');
      MultiByteToWideChar(CP_ACP, 0, text.data() + at, n, wide.data(), units);
      for (size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 32768));
        if (!WriteConsoleW(console, wide.data() + done, want, &written, nullptr) || written == 0) return false;
        done += written;
      }
      at = end;
    }
    return true;
  }

  std::string pending_;
};

// Standard output's own state, as the C run-time keeps a stream's: the run writes it from one
// thread, in order.
ConsoleText& StdOutConsole() {
  static ConsoleText console;
  return console;
}

bool WriteOut(HANDLE out, std::string_view bytes) {
  return IsConsole(out) ? StdOutConsole().Write(out, bytes) : WriteAllToHandle(out, bytes);
}

}  // namespace

void WriteStdOut(std::string_view bytes) {
  if (HANDLE out = StdOut()) WriteOut(out, bytes);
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
    if (!WriteOut(out, {buffer.get(), got})) return false;
    from += got;
    n -= got;
  }
  return true;
}

}  // namespace platform
