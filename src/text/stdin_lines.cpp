#include "text/stdin_lines.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "text/line_end.h"

namespace text {
namespace {

constexpr unsigned char kSub = 26;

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
    of['\n'] = kIsLf;
    of['\r'] = kIsCr;
    of[kSub] = kIsSub;
    first['\n'] = '\r';
    first[kSub] = '\r';
    written['\n'] = 2;
    written['\r'] = 0;
    written[kSub] = 2;
  }
};
constexpr ByteKinds kKinds;

// A block of input searched at once for the bytes that matter; a mask has bit k set for
// byte k of the block.
#if defined(__SSE2__) || defined(_M_X64)
constexpr size_t kBlock = 16;

struct Masks {
  unsigned any;  // LF, CR or byte 26
  unsigned lf;
  unsigned sub;
};

inline Masks FindSpecial(const unsigned char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i lf = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
  const __m128i cr = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'));
  const __m128i sub = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(kSub)));
  return {static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(lf, cr), sub))),
          static_cast<unsigned>(_mm_movemask_epi8(lf)), static_cast<unsigned>(_mm_movemask_epi8(sub))};
}
#else
// Eight bytes at a time in a plain integer, where no vector unit is known to be there.
constexpr size_t kBlock = 8;
constexpr uint64_t kOnes = 0x0101010101010101ull;

// The high bit of each byte of w that equals byte, exactly (no borrow crosses a byte).
inline uint64_t BytesEqual(uint64_t w, unsigned char byte) {
  constexpr uint64_t kLows = 0x7f7f7f7f7f7f7f7full;
  const uint64_t v = w ^ (kOnes * byte);
  return ~(((v & kLows) + kLows) | v) & ~kLows;
}

// The high bits of the eight bytes gathered into the low eight bits.
inline unsigned Gather(uint64_t highs) { return static_cast<unsigned>(((highs >> 7) * 0x0102040810204080ull) >> 56); }

struct Masks {
  unsigned any;
  unsigned lf;
  unsigned sub;
};

inline Masks FindSpecial(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  const uint64_t lf = BytesEqual(w, '\n');
  const uint64_t sub = BytesEqual(w, kSub);
  return {Gather(lf | BytesEqual(w, '\r') | sub), Gather(lf), Gather(sub)};
}
#endif

// Blocks with more than two bytes that matter are worked out from their masks as a whole
// instead of stopping at each of them. (The baseline has no bit-count instruction, so a count
// would be a library call.)
inline bool AtMostTwo(unsigned mask) {
  const unsigned rest = mask & (mask - 1);
  return (rest & (rest - 1)) == 0;
}

constexpr unsigned kAll = (1u << kBlock) - 1;

struct Progress {
  size_t o;           // bytes written
  unsigned at_start;  // the byte before was LF (or nothing was read yet)
  unsigned skipping;  // dropping the rest of a line after a byte 26
};

// Byte by byte from p[from] to p[to]; returns where a byte 26 at a line start ended the input,
// or to.
size_t Careful(const unsigned char* p, size_t from, size_t to, char* out, Progress& state) {
  size_t o = state.o;
  unsigned at_start = state.at_start, skipping = state.skipping;
  size_t k = from;
  for (; k < to; ++k) {
    const unsigned char c = p[k];
    const unsigned kind = kKinds.of[c];
    const unsigned lf = kind & kIsLf;
    const unsigned sub = kind >> 2;
    if (sub & at_start & (skipping ^ 1)) break;
    out[o] = kKinds.first[c];
    out[o + 1] = '\n';
    o += kKinds.written[c] & (skipping - 1);
    skipping = (skipping | sub) & (lf ^ 1);
    at_start = lf;
  }
  state = {o, at_start, skipping};
  return k;
}

// A block with many bytes that matter and no byte 26 at a line start. Which bytes are dropped
// (CRs, and the rest of a line after its first byte 26, through its LF) and which become
// CR LF (LFs and those first bytes 26) follow from the masks; then every byte is written
// without a branch on what it is.
void DenseBlock(const unsigned char* block, const Masks& found, unsigned cr, char* out, Progress& state) {
  if (cr == kAll) {
    state.at_start = 0;
    return;
  }
  unsigned skipped = 0;
  unsigned open = 0;  // the last skipped stretch runs to the block's end
  if (state.skipping) {
    const unsigned first_lf = found.lf & (0u - found.lf);
    skipped = first_lf ? (first_lf | (first_lf - 1)) : kAll;
    open = first_lf == 0;
  }
  unsigned starts = found.sub & ~skipped;
  while (starts != 0) {
    const unsigned sub = starts & (0u - starts);
    const unsigned after = ~((sub << 1) - 1) & kAll;
    const unsigned lf_after = found.lf & after;
    const unsigned next_lf = lf_after & (0u - lf_after);
    const unsigned region = next_lf ? (((next_lf << 1) - 1) & after) : after;
    skipped |= region;
    open = next_lf == 0;
    starts &= ~(region | sub);
  }
  const unsigned dropped = cr | skipped;
  const unsigned doubled = (found.lf | found.sub) & ~skipped;
  // The plain stretches between those bytes are copied a block's worth at a time, each copy
  // overwritten from where the stretch ends.
  size_t o = state.o;
  size_t from = 0;
  for (unsigned events = dropped | doubled; events != 0; events &= events - 1) {
    const size_t at = static_cast<size_t>(std::countr_zero(events));
    std::memcpy(out + o, block + from, kBlock);
    o += at - from;
    out[o] = '\r';
    out[o + 1] = '\n';
    o += 2 * ((doubled >> at) & 1);
    from = at + 1;
  }
  std::memcpy(out + o, block + from, kBlock);
  o += kBlock - from;
  const unsigned last = 1u << (kBlock - 1);
  state.o = o;
  state.at_start = (found.lf & last) != 0;
  state.skipping = open;
}

}  // namespace

// Plain stretches are found a block at a time and copied whole; a block with one or two bytes
// that matter copies up to the first of them and handles it; a dense block is worked out
// from its masks, so every mix of line ends, lone CRs, byte 26 and NUL costs little more than
// plain text. The state is two bits: at a line start (the byte before was LF), and skipping
// the rest of a line after a byte 26. A CR is always dropped: alone it is nothing, and before
// LF the LF writes the line end.
size_t StdInLines::Feed(std::string_view piece, char* out) {
  if (state_ == kEnded) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
  const size_t n = piece.size();
  Progress state{0, state_ == kLineStart, state_ == kSkipping};
  bool ended = false;

  size_t i = 0;
  // Two blocks ahead, so a block's worth copied from any place inside one stays in the piece.
  while (i + 2 * kBlock <= n) {
    const Masks found = FindSpecial(p + i);
    if (state.skipping) {
      if (found.lf == 0) {
        i += kBlock;
      } else {
        i += static_cast<size_t>(std::countr_zero(found.lf)) + 1;
        state.skipping = 0;
        state.at_start = 1;
      }
      continue;
    }
    if (found.any == 0) {
      std::memcpy(out + state.o, p + i, kBlock);
      state.o += kBlock;
      state.at_start = 0;
      i += kBlock;
      continue;
    }
    if (AtMostTwo(found.any)) {
      const size_t plain = static_cast<size_t>(std::countr_zero(found.any));
      std::memcpy(out + state.o, p + i, kBlock);
      state.o += plain;
      if (plain > 0) state.at_start = 0;
      const unsigned char c = p[i + plain];
      if (c == '\r') {
        state.at_start = 0;
      } else if (c == '\n') {
        out[state.o] = '\r';
        out[state.o + 1] = '\n';
        state.o += 2;
        state.at_start = 1;
      } else if (state.at_start) {
        i += plain;
        ended = true;
        break;
      } else {
        out[state.o] = '\r';
        out[state.o + 1] = '\n';
        state.o += 2;
        state.skipping = 1;
      }
      i += plain + 1;
      continue;
    }
    // A byte 26 right after an LF (or at the block's start at a line start) may end the
    // input: the careful way finds out.
    if ((found.sub & ((found.lf << 1) | state.at_start)) != 0) {
      const size_t end = i + kBlock;
      if (Careful(p, i, end, out, state) < end) {
        ended = true;
        break;
      }
      i = end;
      continue;
    }
    DenseBlock(p + i, found, found.any & ~(found.lf | found.sub), out, state);
    i += kBlock;
  }
  if (!ended) ended = Careful(p, i, n, out, state) < n;

  state_ = ended ? kEnded : state.skipping ? kSkipping : state.at_start ? kLineStart : kInLine;
  return state.o;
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
