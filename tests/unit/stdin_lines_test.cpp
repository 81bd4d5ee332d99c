#include "text/stdin_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/seeded_bytes.h"

// The line rules are tested through a real descriptor on POSIX as well.
#ifndef _WIN32
#include <fcntl.h>
#include <thread>
#include <utility>
#include <unistd.h>

#include "platform/fd_posix.h"
#include "platform/stdin_reader.h"
#endif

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

constexpr StdInLines::DenseBlocks kWays[] = {StdInLines::DenseBlocks::kFastest,
                                             StdInLines::DenseBlocks::kBaseline};

std::string FeedInPieces(const std::string& input, size_t piece,
                         StdInLines::DenseBlocks way = StdInLines::DenseBlocks::kFastest) {
  std::string out;
  std::string room;
  StdInLines lines(way);
  for (size_t i = 0; i < input.size() && !lines.ended(); i += piece) {
    const std::string_view part = std::string_view(input).substr(i, piece);
    room.assign(StdInLines::OutputRoom(part.size()), '\0');
    out.append(room.data(), lines.Feed(part, room.data()));
  }
  out += lines.Finish();
  return out;
}


// Inputs long enough for the block-at-a-time paths (plain stretches, one or two line ends in
// a block, dense blocks, a byte 26 ending the input inside a block), from alphabets that make
// each path common; fed whole they must give what one byte at a time gives, whichever way the
// dense blocks are worked.
TEST(StdInLines, BlocksGiveWhatSingleBytesGive) {
  struct Mix {
    const char* name;
    std::vector<std::string> units;
  };
  const Mix kMixes[] = {
      {"plain text with rare line ends", {"abcdefghijklmnopqrstuvwxyz0123456789", "\n", "\r\n"}},
      {"dense line ends and lone CRs", {"\n", "\r", "\r\n", "a", "bc"}},
      {"byte 26 inside short lines", {"ab\x1a" "cd\n", "xy\n", "\x1a\x1a\r", "pqrstuvwxyz"}},
      {"everything, with NUL and byte 26 at line starts",
       {"\n", "\r\n", "\r", "a\x1a", std::string(1, '\0'), "x", "yz", "0123456789abcdef", "\n\x1a"}},
      // Stretches skipped after a byte 26 that end on an LF right after it, hold more bytes 26,
      // or run across block edges.
      {"skipped stretches of every length", {"a\x1a\n", "\x1a\x1a", "b\x1a\x1a\n", "cdefghijklmnopq", "\n", "r\x1a"}},
  };
  testing_support::SeededBytes random(26);
  for (const Mix& mix : kMixes) {
    SCOPED_TRACE(mix.name);
    for (int round = 0; round < 200; ++round) {
      std::string input;
      const size_t length = random.Next() % 400;
      while (input.size() < length) input += mix.units[random.Next() % mix.units.size()];
      // Byte 26 after an LF ends the input; most rounds keep it out so the rest is read too.
      if (round % 4 != 0) {
        for (size_t k = 1; k < input.size(); ++k) {
          if (input[k] == 26 && input[k - 1] == '\n') input[k] = 'z';
        }
      }
      SCOPED_TRACE(round);
      const std::string expected = FeedInPieces(input, 1);
      const size_t piece = 1 + random.Next() % 97;
      for (const StdInLines::DenseBlocks way : kWays) {
        EXPECT_EQ(FeedInPieces(input, input.size() + 1, way), expected);
        EXPECT_EQ(FeedInPieces(input, piece, way), expected);
      }
    }
  }
}

TEST(StdInLines, GiveTheSameTextWhateverThePieceSize) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (size_t piece : {1, 2, 3, 7}) EXPECT_EQ(FeedInPieces(c.input, piece), c.text);
  }
}

#ifndef _WIN32
// Reads fd to its end by the line rules, after the text already in out.
bool ReadLinesFromFd(int fd, std::string& out) {
  return platform::ReadLines([fd](char* into, size_t n) { return platform::ReadSome(fd, into, n); },
                             [&out](std::string_view text) { out += text; });
}

// Writes input into a real pipe from another thread and reads the read end by the rules.
std::string ReadThroughPipe(const std::string& input, bool* ok = nullptr) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    platform::WriteAll(fds[1], input);
    close(fds[1]);
  });
  std::string out;
  bool result = ReadLinesFromFd(fds[0], out);
  writer.join();
  close(fds[0]);
  if (ok != nullptr) *ok = result;
  return out;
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

// A descriptor that can't be read gives false and hands no text.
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
    std::string out = "kept";
    const int fd = make();
    EXPECT_FALSE(ReadLinesFromFd(fd, out));
    if (fd >= 0) close(fd);
    EXPECT_EQ(out, "kept");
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
  std::string out;
  EXPECT_TRUE(ReadLinesFromFd(fds[0], out));
  writer.join();
  close(fds[0]);
  EXPECT_EQ(out, "late\r\n");
}

#endif  // _WIN32

}  // namespace
