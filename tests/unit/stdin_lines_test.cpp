#include "text/stdin_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/large_buffer.h"

// The line rules are tested through a real descriptor on POSIX as well.
#ifndef _WIN32
#include <fcntl.h>
#include <thread>
#include <utility>
#include <unistd.h>

#include "platform/fd_posix.h"

using platform::AppendLinesFromFd;
#endif

using platform::LargeBuffer;
using text::StdInLines;

namespace {

struct Case {
  const char* name;
  std::string input;
  std::string text;
};

const Case kCases[] = {
    {"empty input", "", ""},
    {"last line without terminator is taken", "a\nb", "a\r\nb\r\n"},
    {"final line break adds no empty line", "a\n", "a\r\n"},
    {"a single LF is one empty line", "\n", "\r\n"},
    {"CR LF ends a line", "a\r\nb\r\n", "a\r\nb\r\n"},
    {"lone CR is dropped and the line goes on", "a\rb\r\n", "ab\r\n"},
    {"CR CR LF keeps one line end", "a\r\r\n", "a\r\n"},
    {"CR at the very end still leaves a line", "a\r", "a\r\n"},
    {"byte 26 first ends the input", "\x1a" "abc\n", ""},
    {"byte 26 at a later line start ends the input", "a\n\x1a" "b\n", "a\r\n"},
    {"byte 26 inside a line drops its rest, reading goes on", "ab\x1a" "cd\nef\n", "ab\r\nef\r\n"},
    {"byte 26 inside the last unterminated line", "ab\x1a" "cd", "ab\r\n"},
    {"NUL and high bytes pass through", std::string("a\0b\xff\xfe\n", 6), std::string("a\0b\xff\xfe\r\n", 7)},
    {"blank lines kept", "\n\n\n", "\r\n\r\n\r\n"},
};

std::string FeedInPieces(const std::string& input, size_t piece) {
  LargeBuffer out;
  StdInLines lines(out);
  for (size_t i = 0; i < input.size(); i += piece) {
    if (!lines.Feed(std::string_view(input).substr(i, piece))) break;
  }
  lines.Finish();
  return std::string(out.View());
}

TEST(StdInLines, GiveTheSameTextWhateverThePieceSize) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (size_t piece : {1, 2, 3, 7}) EXPECT_EQ(FeedInPieces(c.input, piece), c.text);
  }
}

#ifndef _WIN32
// Writes input into a real pipe from another thread and reads the read end by the rules.
std::string ReadThroughPipe(const std::string& input, bool* ok = nullptr) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    platform::WriteAll(fds[1], input);
    close(fds[1]);
  });
  LargeBuffer out;
  bool result = AppendLinesFromFd(fds[0], out);
  writer.join();
  close(fds[0]);
  if (ok != nullptr) *ok = result;
  return std::string(out.View());
}

TEST(StdInLines, FollowTheLineRulesThroughARealPipe) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    EXPECT_EQ(ReadThroughPipe(c.input, &ok), c.text);
    EXPECT_TRUE(ok);
  }
}

TEST(StdInLines, HaveNoLengthLimit) {
  std::string line(3 << 20, 'x');
  EXPECT_EQ(ReadThroughPipe(line + "\n" + line), line + "\r\n" + line + "\r\n");
}

// A descriptor that can't be read gives false and leaves the text as it was.
TEST(StdInLines, UnreadableDescriptorGivesNothingAndFalse) {
  const std::pair<const char*, int (*)()> cases[] = {
      {"closed", [] {
         int fd = open("/dev/null", O_RDONLY);
         close(fd);
         return fd;
       }},
      {"a directory: read() fails with EISDIR", [] { return open("/", O_RDONLY | O_DIRECTORY); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    LargeBuffer out;
    out.Append("kept");
    const int fd = make();
    EXPECT_FALSE(AppendLinesFromFd(fd, out));
    if (fd >= 0) close(fd);
    EXPECT_EQ(out.View(), "kept");
  }
}

TEST(StdInLines, NonBlockingInputIsWaitedFor) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  std::thread writer([&] {
    usleep(50000);
    platform::WriteAll(fds[1], "late\n");
    close(fds[1]);
  });
  LargeBuffer out;
  EXPECT_TRUE(AppendLinesFromFd(fds[0], out));
  writer.join();
  close(fds[0]);
  EXPECT_EQ(out.View(), "late\r\n");
}
#endif  // _WIN32

}  // namespace
