// SHA-256, fed in pieces, for fingerprints of input too large to keep.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

/// A running SHA-256: Update with pieces of any size, then HexDigest once.
class Sha256 {
 public:
  /// How blocks are hashed: with the processor's SHA instructions where it has them, or the
  /// portable way every processor has; both give the same digest.
  enum class Kernel : unsigned char { kFastest, kPortable };
  explicit Sha256(Kernel kernel = Kernel::kFastest);
  void Update(std::string_view bytes);
  /// The digest of everything fed, as 64 lowercase hexadecimal digits; ends the use.
  std::string HexDigest();

  /// Whether kFastest uses the processor's SHA instructions on this machine.
  static bool Accelerated();

 private:
  using Blocks = void (*)(uint32_t* state, const unsigned char* p, size_t blocks);
  static constexpr size_t kBlocksWorthAsking = 16;
  void HashBlocks(const unsigned char* p, size_t blocks);
  Blocks blocks_;  // nothing yet: kFastest, not yet chosen
  std::array<uint32_t, 8> state_;
  unsigned char buffer_[64];
  size_t buffered_ = 0;
  uint64_t length_ = 0;
};

/// The SHA-256 of bytes as 64 lowercase hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace text
