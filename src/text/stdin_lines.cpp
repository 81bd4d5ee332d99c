#include "text/stdin_lines.h"

#include <cstdint>
#include <cstring>

#include "text/line_end.h"

namespace text {
namespace {

constexpr char kSub = 26;

// The kind of each byte, as bits: the line rules need to know only these three.
constexpr uint8_t kIsLf = 1;
constexpr uint8_t kIsCr = 2;
constexpr uint8_t kIsSub = 4;

struct ByteKinds {
  uint8_t of[256] = {};
  // Outside a skipped stretch: what a byte writes first, and how many bytes it writes (an LF,
  // and a byte 26 inside a line, write CR LF; a CR nothing; any other byte itself).
  char first[256] = {};
  uint8_t written[256] = {};
  constexpr ByteKinds() {
    for (int c = 0; c < 256; ++c) {
      first[c] = static_cast<char>(c);
      written[c] = 1;
    }
    of[static_cast<unsigned char>('\n')] = kIsLf;
    of[static_cast<unsigned char>('\r')] = kIsCr;
    of[static_cast<unsigned char>(kSub)] = kIsSub;
    first[static_cast<unsigned char>('\n')] = '\r';
    first[static_cast<unsigned char>(kSub)] = '\r';
    written[static_cast<unsigned char>('\n')] = 2;
    written[static_cast<unsigned char>('\r')] = 0;
    written[static_cast<unsigned char>(kSub)] = 2;
  }
};
constexpr ByteKinds kKinds;

constexpr uint64_t kOnes = 0x0101010101010101ull;

// The high bit of each of the eight bytes of w that equals byte (a zero after an exclusive
// or); a false hit can only follow a true one, so "none" is exact.
uint64_t BytesEqual(uint64_t w, unsigned char byte) {
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  const uint64_t v = w ^ (kOnes * byte);
  return (v - kOnes) & ~v & kHighs;
}

}  // namespace

// The rules in two bits: at a line start, and skipping the rest of a line after a byte 26.
// A CR is always dropped: alone it is nothing, and before LF the LF writes the line end. So
// one step per byte has no branch that random input could mispredict, and stretches of
// eight plain bytes are copied whole: every mix of line ends, lone CRs, byte 26 and NUL costs
// about what plain text does.
size_t StdInLines::Feed(std::string_view piece, char* out) {
  if (state_ == kEnded) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
  const size_t n = piece.size();
  size_t o = 0;
  unsigned at_start = state_ == kLineStart;
  unsigned skipping = state_ == kSkipping;
  bool ended = false;

  // One byte; returns 1 when it is a byte 26 at a line start, which ends the input there and
  // which the caller must check before going on.
  auto step = [&](unsigned char c) -> unsigned {
    const unsigned kind = kKinds.of[c];
    const unsigned lf = kind & kIsLf;
    const unsigned sub = kind >> 2;
    out[o] = kKinds.first[c];
    out[o + 1] = '\n';
    o += kKinds.written[c] & (skipping - 1);
    const unsigned ends = sub & at_start;
    skipping = (skipping | sub) & (lf ^ 1);
    at_start = lf;
    return ends;
  };
  // Byte by byte up to where the input ends, for the one block that holds that place.
  auto careful = [&](size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      const size_t o_before = o;
      if (step(p[k])) {
        o = o_before;
        ended = true;
        return;
      }
    }
  };

  size_t i = 0;
  while (i + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    const uint64_t sub = BytesEqual(w, kSub);
    const uint64_t line_break = BytesEqual(w, '\n') | BytesEqual(w, '\r');
    if ((sub | line_break) == 0) {
      if (!skipping) {
        std::memcpy(out + o, &w, 8);
        o += 8;
        at_start = 0;
      }
    } else if ((sub | skipping) == 0) {
      // Line ends and CRs only: nothing but the bytes themselves decides what is written.
      for (size_t k = i; k < i + 8; ++k) {
        out[o] = kKinds.first[p[k]];
        out[o + 1] = '\n';
        o += kKinds.written[p[k]];
      }
      // A CR right after an LF means the next line has begun.
      at_start = p[i + 7] == '\n';
    } else {
      const size_t o_before = o;
      const unsigned start_before = at_start, skipping_before = skipping;
      unsigned ends = 0;
      for (size_t k = i; k < i + 8; ++k) ends |= step(p[k]);
      if (ends) {
        o = o_before;
        at_start = start_before;
        skipping = skipping_before;
        careful(i, i + 8);
        break;
      }
    }
    i += 8;
  }
  if (!ended) careful(i, n);

  state_ = ended ? kEnded : skipping ? kSkipping : at_start ? kLineStart : kInLine;
  return o;
}

std::string_view StdInLines::Finish() {
  const bool in_line = state_ == kInLine;
  state_ = kEnded;
  return in_line ? kCrLf : std::string_view();
}

std::string LinesOf(std::string_view input) {
  std::string text(StdInLines::OutputRoom(input.size()), '\0');
  StdInLines lines;
  text.resize(lines.Feed(input, text.data()));
  text += lines.Finish();
  return text;
}

}  // namespace text
