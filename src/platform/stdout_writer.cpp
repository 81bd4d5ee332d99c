/*
 * Hands the bytes to WriteAll on the standard output descriptor.
 */
#include "platform/stdout_writer.h"

#include <unistd.h>

#include "platform/file_io.h"

namespace platform {

void WriteStdOut(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }

}  // namespace platform
