#include "platform/stdout_writer.h"

#include <windows.h>

#include "platform/process_start.h"
#include "platform/win32_handles.h"

namespace platform {

void WriteStdOut(std::string_view bytes) {
  if (CapturedStart().stdout_usable) WriteAllToHandle(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

}  // namespace platform
