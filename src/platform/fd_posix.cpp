#include "platform/fd_posix.h"
#include "platform/owned_file.h"

#include <cerrno>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A descriptor someone else left non-blocking (node and ssh do this to shared pipes) is
// waited on as a blocking one would be. False when waiting itself fails.
bool WaitFor(int fd, short events) {
  pollfd waiter{fd, events, 0};
  return poll(&waiter, 1, -1) >= 0 || errno == EINTR;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes, uint64_t* stored) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT)) continue;
      return false;
    }
    if (n == 0) return false;
    if (stored != nullptr) *stored += static_cast<uint64_t>(n);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::ptrdiff_t ReadSome(int fd, char* into, size_t n) {
  for (;;) {
    const ssize_t got = read(fd, into, n);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLIN)) continue;
    return -1;
  }
}

std::string ReadLink(const std::string& path) {
  // readlink gives no length up front: grow until the path fits.
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

bool CloseNativeFile(NativeFile file) noexcept { return close(file) == 0; }

size_t ExpectedInputSize(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  off_t offset = lseek(fd, 0, SEEK_CUR);
  if (offset < 0 || offset >= info.st_size) return 0;
  return static_cast<size_t>(info.st_size - offset);
}

}  // namespace platform
