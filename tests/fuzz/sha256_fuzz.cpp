// The same bytes hashed by the processor's SHA instructions and by the portable kernel, each
// fed in pieces of its own sizes: every digest must be the portable digest of the whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "check.h"
#include "text/sha256.h"

namespace {

using Kernel = text::Sha256::Kernel;

// Small xorshift generator: piece sizes follow from the input alone, so crashes reproduce.
struct Pieces {
  uint32_t state;
  size_t limit;
  size_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state % (limit + 1);
  }
};

std::string InPieces(Kernel kernel, std::string_view input, Pieces pieces) {
  text::Sha256 hash(kernel);
  for (size_t at = 0; at < input.size();) {
    const size_t n = pieces.Next();
    hash.Update(input.substr(at, n));
    at += n;
  }
  return hash.HexDigest();
}

}  // namespace

// Layout: byte 0 chooses the largest piece (low three bits) and seeds the cuts, the rest is
// the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool told = [] {
    if (!text::Sha256::Accelerated()) std::fprintf(stderr, "no SHA instructions here: both kernels are portable\n");
    return true;
  }();
  (void)told;
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr size_t kLimits[] = {1, 3, 63, 64, 65, 130, 1000, 8192};
  const size_t limit = kLimits[data[0] & 7];

  text::Sha256 whole(Kernel::kPortable);
  whole.Update(input);
  const std::string expected = whole.HexDigest();
  Check(text::Sha256Hex(input) == expected, "the fastest kernel's digest of the whole differs");
  Check(InPieces(Kernel::kFastest, input, {0x9e3779b9u ^ data[0], limit}) == expected,
        "the fastest kernel fed in pieces differs");
  Check(InPieces(Kernel::kPortable, input, {0x85ebca6bu ^ data[0], limit}) == expected,
        "the portable kernel fed in pieces differs");
  return 0;
}
