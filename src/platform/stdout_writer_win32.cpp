#include "platform/stdout_writer.h"

#include <windows.h>

#include "platform/win32_handles.h"

namespace platform {

void WriteStdOut(std::string_view bytes) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  WriteAllToHandle(out, bytes);
}

}  // namespace platform
