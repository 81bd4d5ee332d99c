// Standard input fed through the line rules in pieces of any size, compared with a plain
// byte-at-a-time reading of the same rules; and read from a real descriptor.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "check.h"
#include "platform/fd_posix.h"
#include "platform/file_io.h"
#include "platform/stdin_reader.h"
#include "text/stdin_lines.h"

namespace {

constexpr char kSub = 26;

struct Expected {
  std::string text;
  size_t end_at = std::string::npos;  // offset of the byte 26 that ends the input
};

// The rules one byte at a time, with nothing clever.
Expected ReferenceLines(std::string_view input) {
  Expected expected;
  bool at_line_start = true;
  bool skipping = false;
  for (size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (skipping) {
      if (c == '\n') {
        skipping = false;
        at_line_start = true;
      }
      continue;
    }
    if (c == '\n') {
      expected.text += "\r\n";
      at_line_start = true;
    } else if (c == kSub && at_line_start) {
      expected.end_at = i;
      return expected;
    } else if (c == kSub) {
      expected.text += "\r\n";
      skipping = true;
    } else if (c == '\r') {
      at_line_start = false;  // dropped: CR LF ends the line at its LF, a lone CR is lost
    } else {
      expected.text += c;
      at_line_start = false;
    }
  }
  if (!at_line_start && !skipping) expected.text += "\r\n";
  return expected;
}

void CheckLineEnds(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') Check(i + 1 < text.size() && text[i + 1] == '\n', "CR without LF in the output");
    if (text[i] == '\n') Check(i > 0 && text[i - 1] == '\r', "lone LF in the output");
  }
  Check(text.empty() || text.back() == '\n', "output ends inside a line");
}

// Small xorshift generator: piece sizes follow from the input alone, so crashes reproduce.
struct Pieces {
  uint32_t state;
  size_t limit;
  size_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return limit == 0 ? 0 : state % (limit + 1);
  }
};

}  // namespace

// Layout: byte 0 chooses how the input is cut into pieces (low three bits) and how dense
// blocks are worked (bit 3), the rest is the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Expected expected = ReferenceLines(input);

  constexpr size_t kLimits[] = {1, 2, 3, 5, 16, 64, 4096, 0};
  Pieces pieces{0x9e3779b9u ^ data[0], kLimits[data[0] & 7]};
  std::string out;
  text::StdInLines lines((data[0] & 8) != 0 ? text::StdInLines::DenseBlocks::kBaseline
                                             : text::StdInLines::DenseBlocks::kFastest);
  bool ended = false;
  size_t fed = 0;
  while (fed < input.size()) {
    // Limit 0 stands for one whole piece; empty pieces come up now and then with the others.
    const size_t n = pieces.limit == 0 ? input.size() : pieces.Next();
    const std::string_view piece = input.substr(fed, n);
    // Exactly the room promised, so a write past it is caught.
    std::unique_ptr<char[]> exact(new char[text::StdInLines::OutputRoom(piece.size())]);
    out.append(exact.get(), lines.Feed(piece, exact.get()));
    const bool goes_on = !lines.ended();
    fed += piece.size();
    Check(goes_on == (expected.end_at == std::string::npos || expected.end_at >= fed),
          "Feed's answer disagrees with where the input ends");
    if (!goes_on) {
      ended = true;
      break;
    }
  }
  if (!ended) out += lines.Finish();
  Check(out == expected.text, "line text differs from the byte-at-a-time reading");
  CheckLineEnds(out);

  // Through a descriptor, after text already held.
  const int fd = memfd_create("stdin-lines", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (platform::WriteAll(fd, input) && lseek(fd, 0, SEEK_SET) == 0) {
    Check(platform::ExpectedInputSize(fd) == input.size(), "expected input size");
    std::string text = "held\r\n";
    Check(platform::ReadLines([fd](char* into, size_t n) { return platform::ReadSome(fd, into, n); },
                              [&text](std::string_view piece) { text += piece; }),
          "reading a regular file failed");
    Check(text == "held\r\n" + expected.text, "line text read from a descriptor differs");
  }
  close(fd);
  return 0;
}
