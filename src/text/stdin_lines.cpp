#include "text/stdin_lines.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
// The byte shuffle (SSSE3) is compiled for one function and used where the processor has it.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__SSE2__)
#define TARVEL_SHUFFLE_BLOCKS 1
#include <cpuid.h>
#include <tmmintrin.h>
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
    constexpr unsigned char kLf = '\n', kCr = '\r';
    of[kLf] = kIsLf;
    of[kCr] = kIsCr;
    of[kSub] = kIsSub;
    first[kLf] = '\r';
    first[kSub] = '\r';
    written[kLf] = 2;
    written[kCr] = 0;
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

// Which bytes of a stretch of width bytes (at most 32) are skipped: a skipped part begins after
// each byte 26 and runs through the next LF, found as one addition (a carry through the bits
// that are not LF); a part that runs on from before covers the bytes through the first LF.
// Kept apart so the carry from one stretch to the next is one step.
struct Skipped {
  uint32_t bytes;
  uint32_t runs_on;  // into the next stretch
};
inline Skipped SkippedBytes(uint64_t lf, uint64_t sub, uint32_t carry_in, unsigned width) {
  const uint64_t all = (uint64_t{1} << width) - 1;
  const uint64_t not_lf = ~lf & all;
  const uint64_t begins = sub << 1;
  // A part that begins on an LF is that LF alone; it must not carry past it.
  const uint64_t carried_begins = begins & not_lf;
  const uint64_t carries = (carried_begins + not_lf) ^ carried_begins ^ not_lf;
  const uint64_t through_first_lf = (lf ^ (lf - 1)) & all;
  return {static_cast<uint32_t>((begins | carries | (through_first_lf & (0u - uint64_t{carry_in}))) & all),
          static_cast<uint32_t>(((carries | begins) >> width) & 1) | (carry_in & (lf == 0))};
}

// A run of dense blocks, given one at p[i] with no byte 26 at a line start: as many blocks as
// follow with a byte that matters and no byte 26 at a line start. Returns where the first
// block it leaves begins, i itself when it took none. The progress goes in and out by value,
// so the caller's stays in registers.
struct RunEnd {
  size_t i;
  Progress state;
};
using DenseRun = RunEnd (*)(const unsigned char* p, size_t i, size_t n, char* out, Progress state);

// The way every processor has: one block. Its masks say of each byte whether it is written and
// whether it ends a line (CR LF in its place); then every byte is written without a branch on
// what it is, a dropped one overwritten by the next.
RunEnd BaselineDenseRun(const unsigned char* p, size_t i, size_t, char* out, Progress state) {
  const unsigned char* block = p + i;
  const Masks found = FindSpecial(block);
  const unsigned cr = found.any & ~(found.lf | found.sub);
  const Skipped skipped = SkippedBytes(found.lf, found.sub, state.skipping, kBlock);
  const unsigned ends = (found.lf | found.sub) & ~skipped.bytes;
  const unsigned kept = ~(skipped.bytes | cr) & kAll;
  // The bytes taken from words held in registers, not read again after each write to out.
  uint64_t words[kBlock / 8];
  std::memcpy(words, block, kBlock);
  size_t o = state.o;
  for (size_t k = 0; k < kBlock; ++k) {
    const unsigned end = (ends >> k) & 1;
    const auto c = static_cast<unsigned char>(words[k / 8] >> (8 * (k % 8)));
    out[o] = '\r';
    out[o + end] = static_cast<char>(c ^ ((c ^ '\n') & (0u - end)));
    o += end + ((kept >> k) & 1);
  }
  return {i + kBlock, {o, found.lf >> (kBlock - 1), skipped.runs_on}};
}

#ifdef TARVEL_SHUFFLE_BLOCKS
// Each group of four input bytes writes up to eight: for byte j, lane 2j is the CR of a line
// end and lane 2j+1 the byte itself (an LF, or the byte 26 that ends a line, stands as LF).
// The table gives, for the group's line ends (low nibble) and kept bytes (high nibble), the
// lanes written in order and how many.
struct GroupLanes {
  uint64_t lanes[256] = {};
  uint8_t count[256] = {};
  constexpr GroupLanes() {
    for (unsigned index = 0; index < 256; ++index) {
      unsigned n = 0;
      for (unsigned j = 0; j < 4; ++j) {
        if ((index >> j) & 1) lanes[index] |= uint64_t{2 * j} << (8 * n++);
        if ((index >> (4 + j)) & 1) lanes[index] |= uint64_t{2 * j + 1} << (8 * n++);
      }
      count[index] = static_cast<uint8_t>(n);
    }
  }
};
constexpr GroupLanes kGroupLanes;

// Writes the 16 bytes of half whose line ends (CR LF) and kept bytes the masks give;
// returns how many bytes it wrote.
[[gnu::target("ssse3"), gnu::always_inline]] inline size_t ShuffleHalf(__m128i shown, uint32_t ends, uint32_t kept,
                                                                       char* out) {
  const __m128i crs = _mm_set1_epi8('\r');
  const __m128i upper_group = _mm_set_epi64x(0x0808080808080808ll, 0);
  const uint32_t low_groups = (ends & 0x0f0fu) | ((kept & 0x0f0fu) << 4);   // groups 0 and 2
  const uint32_t high_groups = ((ends >> 4) & 0x0f0fu) | (kept & 0xf0f0u);  // groups 1 and 3
  const uint32_t g0 = low_groups & 0xff, g1 = high_groups & 0xff;
  const uint32_t g2 = (low_groups >> 8) & 0xff, g3 = (high_groups >> 8) & 0xff;
  const __m128i first = _mm_shuffle_epi8(
      _mm_unpacklo_epi8(crs, shown), _mm_add_epi8(_mm_set_epi64x(static_cast<long long>(kGroupLanes.lanes[g1]),
                                                                 static_cast<long long>(kGroupLanes.lanes[g0])),
                                                  upper_group));
  const __m128i second = _mm_shuffle_epi8(
      _mm_unpackhi_epi8(crs, shown), _mm_add_epi8(_mm_set_epi64x(static_cast<long long>(kGroupLanes.lanes[g3]),
                                                                 static_cast<long long>(kGroupLanes.lanes[g2])),
                                                  upper_group));
  // The counts summed apart, so the output offset carries one addition onwards.
  const size_t c0 = kGroupLanes.count[g0], c1 = kGroupLanes.count[g1];
  const size_t c2 = kGroupLanes.count[g2], c3 = kGroupLanes.count[g3];
  const size_t c01 = c0 + c1;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), first);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c0), _mm_unpackhi_epi64(first, first));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c01), second);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c01 + c2), _mm_unpackhi_epi64(second, second));
  return c01 + (c2 + c3);
}

// Two blocks at a time, so the masks' work is shared by 32 bytes.
[[gnu::target("ssse3")]] RunEnd ShuffleDenseRun(const unsigned char* p, size_t i, size_t n, char* out,
                                                 Progress state) {
  const __m128i crs = _mm_set1_epi8('\r');
  const __m128i lfs = _mm_set1_epi8('\n');
  const __m128i subs = _mm_set1_epi8(static_cast<char>(kSub));
  size_t o = state.o;
  uint32_t at_start = state.at_start, skipping = state.skipping;
  do {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + kBlock));
    const __m128i low_sub = _mm_cmpeq_epi8(low, subs);
    const __m128i high_sub = _mm_cmpeq_epi8(high, subs);
    auto mask = [](__m128i a, __m128i b) {
      return static_cast<uint32_t>(_mm_movemask_epi8(a)) | static_cast<uint32_t>(_mm_movemask_epi8(b)) << 16;
    };
    const uint32_t lf = mask(_mm_cmpeq_epi8(low, lfs), _mm_cmpeq_epi8(high, lfs));
    const uint32_t cr = mask(_mm_cmpeq_epi8(low, crs), _mm_cmpeq_epi8(high, crs));
    const uint32_t sub = mask(low_sub, high_sub);
    if ((lf | cr | sub | skipping) == 0 || (sub & ((lf << 1) | at_start)) != 0) break;

    const Skipped skipped = SkippedBytes(lf, sub, skipping, 2 * kBlock);
    const uint32_t ends = (lf | sub) & ~skipped.bytes;
    const uint32_t kept = ~(skipped.bytes | cr);
    // A byte 26 that ends a line is written as the LF of its line end.
    const __m128i low_shown = _mm_or_si128(_mm_andnot_si128(low_sub, low), _mm_and_si128(low_sub, lfs));
    const __m128i high_shown = _mm_or_si128(_mm_andnot_si128(high_sub, high), _mm_and_si128(high_sub, lfs));
    o += ShuffleHalf(low_shown, ends, kept, out + o);
    o += ShuffleHalf(high_shown, ends >> 16, kept >> 16, out + o);
    at_start = lf >> 31;
    skipping = skipped.runs_on;
    i += 2 * kBlock;
  } while (i + 2 * kBlock <= n);
  return {i, {o, at_start, skipping}};
}
#endif

DenseRun FastestDenseRun() {
#ifdef TARVEL_SHUFFLE_BLOCKS
  // Asked of the processor directly, as the hash does (sha256.cpp).
  static const DenseRun fastest = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_SSSE3) != 0 ? ShuffleDenseRun : BaselineDenseRun;
  }();
  return fastest;
#else
  return BaselineDenseRun;
#endif
}

}  // namespace

// Plain stretches are found a block at a time and copied whole; a block with one or two bytes
// that matter copies up to the first of them and handles it; a dense block starts a run of
// blocks worked out from their masks, so every mix of line ends, lone CRs, byte 26 and NUL
// costs little more than plain text. The state is two bits: at a line start (the byte before
// was LF), and skipping the rest of a line after a byte 26. A CR is always dropped: alone it is
// nothing, and before LF the LF writes the line end.
size_t StdInLines::Feed(std::string_view piece, char* out) {
  if (state_ == kEnded) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
  const size_t n = piece.size();
  Progress state{0, state_ == kLineStart, state_ == kSkipping};
  const DenseRun dense_run = way_ == DenseBlocks::kFastest ? FastestDenseRun() : BaselineDenseRun;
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
    // input: the careful way finds out, for this block or for one the dense way stops at
    // before going anywhere.
    if ((found.sub & ((found.lf << 1) | state.at_start)) == 0) {
      const RunEnd run = dense_run(p, i, n, out, state);
      if (run.i != i) {
        i = run.i;
        state = run.state;
        continue;
      }
    }
    const size_t end = i + kBlock;
    if (Careful(p, i, end, out, state) < end) {
      ended = true;
      break;
    }
    i = end;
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
