#include "platform/stdin_reader.h"

#include <cerrno>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/stdin_lines.h"

namespace platform {
namespace {

constexpr size_t kReadBlock = size_t{256} << 10;

}  // namespace

bool AppendLinesFromFd(int fd, LargeBuffer& text) {
  const size_t original_size = text.size();
  std::unique_ptr<char[]> block(new char[kReadBlock]);
  StdInLines lines(text);
  for (;;) {
    ssize_t n = read(fd, block.get(), kReadBlock);
    if (n > 0) {
      if (!lines.Feed({block.get(), static_cast<size_t>(n)})) return true;
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Inherited non-blocking input: wait for data as a blocking read would.
      pollfd waiter{fd, POLLIN, 0};
      if (poll(&waiter, 1, -1) >= 0 || errno == EINTR) continue;
    }
    text.Truncate(original_size);
    return false;
  }
  lines.Finish();
  return true;
}

size_t ExpectedInputSize(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  off_t offset = lseek(fd, 0, SEEK_CUR);
  if (offset < 0 || offset >= info.st_size) return 0;
  return static_cast<size_t>(info.st_size - offset);
}

bool AppendStdInLines(LargeBuffer& text) { return AppendLinesFromFd(STDIN_FILENO, text); }

size_t ExpectedStdInBytes() { return ExpectedInputSize(STDIN_FILENO); }

}  // namespace platform
