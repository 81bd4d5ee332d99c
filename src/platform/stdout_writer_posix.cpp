#include "platform/stdout_writer.h"

#include <unistd.h>

#include "platform/fd_posix.h"
#include "platform/process_start.h"

namespace platform {

void WriteStdOut(std::string_view bytes) {
  if (CapturedStart().stdout_usable) WriteAll(STDOUT_FILENO, bytes);
}

}  // namespace platform
