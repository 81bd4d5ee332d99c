#include "platform/stdin_lines.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr char kSub = 26;
constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t kReadBlock = size_t{256} << 10;

// Index of the first LF, CR or byte 26 in p[0, n), or n.
size_t FindLineBreakOrSpecial(const char* p, size_t n) {
  size_t end = n;
  if (const void* lf = std::memchr(p, '\n', end)) end = static_cast<size_t>(static_cast<const char*>(lf) - p);
  if (const void* cr = std::memchr(p, '\r', end)) end = static_cast<size_t>(static_cast<const char*>(cr) - p);
  if (const void* sub = std::memchr(p, kSub, end)) end = static_cast<size_t>(static_cast<const char*>(sub) - p);
  return end;
}

}  // namespace

bool StdInLines::Feed(std::string_view piece) {
  const char* p = piece.data();
  const size_t n = piece.size();
  size_t i = 0;
  while (i < n) {
    switch (state_) {
      case State::Ended:
        return false;
      case State::LineStart:
        if (p[i] == kSub) {
          state_ = State::Ended;
          return false;
        }
        state_ = State::InLine;
        break;
      case State::InLine: {
        size_t run = FindLineBreakOrSpecial(p + i, n - i);
        out_.Append({p + i, run});
        i += run;
        if (i == n) break;
        char c = p[i++];
        if (c == '\n') {
          out_.Append(kLineEnd);
          state_ = State::LineStart;
        } else if (c == '\r') {
          state_ = State::PendingCr;
        } else {
          out_.Append(kLineEnd);
          state_ = State::Skipping;
        }
        break;
      }
      case State::PendingCr:
        // A CR counts only as part of CR LF; alone it is dropped and the line goes on.
        if (p[i] == '\n') {
          ++i;
          out_.Append(kLineEnd);
          state_ = State::LineStart;
        } else {
          state_ = State::InLine;
        }
        break;
      case State::Skipping:
        if (const void* lf = std::memchr(p + i, '\n', n - i)) {
          i = static_cast<size_t>(static_cast<const char*>(lf) - p) + 1;
          state_ = State::LineStart;
        } else {
          i = n;
        }
        break;
    }
  }
  return state_ != State::Ended;
}

void StdInLines::Finish() {
  if (state_ == State::InLine || state_ == State::PendingCr) out_.Append(kLineEnd);
  state_ = State::Ended;
}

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

}  // namespace platform
