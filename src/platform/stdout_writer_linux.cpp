#include "platform/stdout_writer.h"

#include <cerrno>
#include <memory>
#include <new>
#include <poll.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include "platform/fd_posix.h"

namespace platform {
namespace {

constexpr size_t kPiece = size_t{1} << 30;
constexpr size_t kBuffer = size_t{1} << 20;

// One kernel copy of up to n bytes at *offset: the bytes copied, 0 when this way does not
// apply to these two files (nothing copied), -1 when the output failed.
using KernelCopy = ssize_t (*)(int in, off_t* offset, size_t n);

ssize_t CopyRange(int in, off_t* offset, size_t n) {
  return copy_file_range(in, offset, STDOUT_FILENO, nullptr, n, 0);
}
ssize_t SendFile(int in, off_t* offset, size_t n) { return sendfile(STDOUT_FILENO, in, offset, n); }

// Copies while way works; returns false when the output failed, true when done or when this
// way does not apply (from and n then tell what is left).
bool CopyWith(KernelCopy way, int in, uint64_t& from, uint64_t& n, bool& applies) {
  applies = true;
  bool copied_any = false;
  while (n > 0) {
    off_t offset = static_cast<off_t>(from);
    const ssize_t got = way(in, &offset, n < kPiece ? static_cast<size_t>(n) : kPiece);
    if (got > 0) {
      from += static_cast<uint64_t>(got);
      n -= static_cast<uint64_t>(got);
      copied_any = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) {
      // An output left non-blocking is waited on, as a blocking one would be.
      pollfd waiter{STDOUT_FILENO, POLLOUT, 0};
      if (poll(&waiter, 1, -1) >= 0 || errno == EINTR) continue;
      return false;
    }
    if (got < 0 && (errno == EPIPE || errno == ENOSPC || errno == EFBIG || errno == EIO || errno == EDQUOT)) {
      return false;
    }
    // Nothing copied (a length of 0 at the file's end, or a pairing of file kinds this way
    // does not serve): another way takes over.
    if (got == 0 && copied_any) return false;
    applies = false;
    return true;
  }
  return true;
}

bool CopyThroughBuffer(int in, uint64_t from, uint64_t n) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBuffer]);
  if (!buffer) return false;
  while (n > 0) {
    const ssize_t got = pread(in, buffer.get(), n < kBuffer ? static_cast<size_t>(n) : kBuffer, static_cast<off_t>(from));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (!WriteAll(STDOUT_FILENO, {buffer.get(), static_cast<size_t>(got)})) return false;
    from += static_cast<uint64_t>(got);
    n -= static_cast<uint64_t>(got);
  }
  return true;
}

}  // namespace

// A descriptor closed at start holds a plug that refuses writes (process_start_linux.cpp): it
// takes none of them, as the closed one would have.
void WriteStdOut(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }

// copy_file_range serves a regular file as output (sharing blocks where the file system
// can), sendfile a pipe, a socket, a device or a file; what neither takes goes through a
// buffer.
bool CopyFileToStdOut(NativeFile in, uint64_t from, uint64_t n) {
  for (KernelCopy way : {CopyRange, SendFile}) {
    bool applies = false;
    if (!CopyWith(way, in, from, n, applies)) return false;
    if (applies) return true;
  }
  return CopyThroughBuffer(in, from, n);
}

}  // namespace platform
