// Times the standard-input line rules alone, in process, on each byte mix of the same size
// (plain LF lines, CR LF lines, lone CRs, byte 26 inside lines, NUL bytes, all of them at
// random), fed in the reader's 256 KiB pieces; the peer, in the same run, is memcpy of the
// same bytes, the least any pass that writes them out again must do.
// Prints the median per mix, and its ratios to plain LF lines (the fastest way's) and to memcpy,
// paired per round; for the fastest way the processor has and for the baseline way.
// Usage: stdin_lines_timing [MIB] [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "text/stdin_lines.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kPiece = size_t{256} << 10;

std::string Fill(size_t bytes, const std::string& unit) {
  std::string out;
  out.reserve(bytes + unit.size());
  while (out.size() < bytes) out += unit;
  out.resize(bytes);
  return out;
}

// The same alphabet as bench/lib.sh's random mix, from a fixed seed.
std::string RandomMix(size_t bytes) {
  const std::string alphabet[] = {"\n", "\r\n", "\r", "a\x1a", std::string(1, '\0'), "x", "yz"};
  uint64_t state = 26;
  std::string chunk;
  for (int k = 0; k < (1 << 20); ++k) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    chunk += alphabet[(state >> 33) % 7];
  }
  return Fill(bytes, chunk);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

size_t Sink(size_t written, const char* out) { return written + static_cast<unsigned char>(out[0]); }

}  // namespace

int main(int argc, char** argv) {
  const size_t bytes = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256) << 20;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string line = "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquo";
  const struct {
    const char* name;
    std::string input;
  } mixes[] = {
      {"lf", Fill(bytes, line + "\n")},
      {"crlf", Fill(bytes, line.substr(0, line.size() - 1) + "\r\n")},
      {"lone_cr", Fill(bytes, "\r")},
      {"sub_in_line", Fill(bytes, "ab\x1a" "cd\n")},
      {"nul", Fill(bytes, std::string(1, '\0'))},
      {"random_mix", RandomMix(bytes)},
  };
  // Output the size of the whole text, as the files receive it; touched once before timing.
  std::unique_ptr<char[]> out(new char[text::StdInLines::OutputRoom(bytes)]);
  std::memset(out.get(), 0, text::StdInLines::OutputRoom(bytes));
  size_t sink = 0;

  auto time = [](auto&& pass) {
    const auto start = Clock::now();
    pass();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  auto copy = [&] {
    for (size_t i = 0; i < bytes; i += kPiece) {
      std::memcpy(out.get() + i, mixes[0].input.data() + i, std::min(kPiece, bytes - i));
    }
    sink = Sink(sink, out.get());
  };
  using Way = text::StdInLines::DenseBlocks;
  auto lines_of = [&](const std::string& input, Way way) {
    text::StdInLines lines(way);
    size_t o = 0;
    for (size_t i = 0; i < bytes && !lines.ended(); i += kPiece) {
      o += lines.Feed(std::string_view(input).substr(i, kPiece), out.get() + o);
    }
    sink = Sink(sink + o, out.get());
  };

  // Rounds of every mix one after the other, so each ratio compares runs taken close together;
  // each mix the fastest way this processor has, then the way every processor has.
  constexpr size_t kMixes = std::size(mixes);
  constexpr Way kWays[] = {Way::kFastest, Way::kBaseline};
  std::vector<double> ms[2][kMixes], to_lf[2][kMixes], to_copy[2][kMixes], copy_ms;
  for (int run = 0; run < runs; ++run) {
    const double copied = time(copy);
    copy_ms.push_back(copied);
    double lf = 0;
    for (size_t w = 0; w < 2; ++w) {
      for (size_t m = 0; m < kMixes; ++m) {
        const double t = time([&] { lines_of(mixes[m].input, kWays[w]); });
        if (w == 0 && m == 0) lf = t;
        ms[w][m].push_back(t);
        to_lf[w][m].push_back(t / lf);
        to_copy[w][m].push_back(t / copied);
      }
    }
  }
  std::printf("line rules in process, %zu MiB per mix, medians of %d rounds (ratios paired per round)\n",
              bytes >> 20, runs);
  for (size_t w = 0; w < 2; ++w) {
    std::printf(w == 0 ? " the fastest way this processor has:\n" : " the way every x86-64 processor has:\n");
    for (size_t m = 0; m < kMixes; ++m) {
      std::printf("  %-12s %8.1f ms  %5.2fx plain LF lines  %5.2fx memcpy\n", mixes[m].name, Median(ms[w][m]),
                  Median(to_lf[w][m]), Median(to_copy[w][m]));
    }
  }
  std::printf("  %-12s %8.1f ms\n", "memcpy", Median(copy_ms));
  return sink == 42 ? 1 : 0;
}
