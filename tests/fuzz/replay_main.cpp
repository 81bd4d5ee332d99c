// Runs a fuzz target without libFuzzer: every seed file as it is, then a fixed series of
// inputs spliced from the seeds and the bytes the rules care about, so any compiler's build
// checks the same properties on every test run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int Run(const std::string& input) {
  return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

struct Random {
  uint64_t state = 0x2545F4914F6CDD1Dull;
  size_t Below(size_t n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return n == 0 ? 0 : static_cast<size_t>(state % n);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> seeds;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(argv[i], error)) {
      std::string bytes;
      if (entry.is_regular_file() && platform::ReadWholeFile(entry.path().string(), bytes) == platform::FileRead::kRead) seeds.push_back(bytes);
    }
  }
  // No seeds means a wrong folder, which would make this run prove nothing.
  if (seeds.empty()) return 1;
  for (const std::string& seed : seeds) Run(seed);

  static const char* const kTokens[] = {"\r", "\n", "\r\n", "\x1a", "\"", "\"\"", " ", "\t", "[", "]", "=",
                                    ";", "'", "$", "0x", "-", "9", "\xEF\xBB\xBF", "WindowPos", "LogTo", "Top"};
  Random random;
  for (int round = 0; round < 20000; ++round) {
    const std::string& seed = seeds[random.Below(seeds.size())];
    std::string input;
    const size_t parts = 1 + random.Below(12);
    for (size_t p = 0; p < parts; ++p) {
      if (random.Below(3) == 0) {
        input += kTokens[random.Below(sizeof kTokens / sizeof kTokens[0])];
      } else {
        const size_t from = random.Below(seed.size() + 1);
        input += seed.substr(from, random.Below(seed.size() - from + 1));
      }
    }
    if (random.Below(8) == 0) input += std::string(1, '\0');
    Run(input);
  }
  std::printf("%zu seeds and 20000 spliced inputs passed\n", seeds.size());
  return 0;
}
