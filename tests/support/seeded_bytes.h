// One repeatable source of pseudo-random numbers for the tests: the same seed gives the same
// sequence on every machine and in every build, so a failure reproduces.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

class SeededBytes {
 public:
  explicit SeededBytes(uint64_t seed) : state_(seed) {}
  /// The next 32 bits (a 64-bit linear congruential step, its high bits).
  uint32_t Next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(state_ >> 32);
  }
  /// size bytes of any value.
  std::string Bytes(size_t size) {
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(Next() >> 24);
    return bytes;
  }

 private:
  uint64_t state_;
};

}  // namespace testing_support
