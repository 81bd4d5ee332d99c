// Times the record's hashing alone, in process: SHA-256 by the portable kernel and by the
// fastest this processor has, against sha256sum (coreutils) and, where it is installed,
// openssl dgst reading the same bytes from a file in the page cache, in the same rounds; then the standard-input summary the record
// keeps (the digest, the line count, the first lines' hashes and the kinds of line end), fed
// the line text and the bytes in the reader's 256 KiB pieces, on 80-byte lines and on the
// densest mix of short lines. Prints GB/s medians with the slowest and fastest round, and
// ratios to sha256sum paired per round.
// Usage: sha256_timing [MIB] [RUNS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "text/launch_record.h"
#include "text/sha256.h"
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

// Bytes of any value, the same every time.
std::string AnyBytes(size_t bytes) {
  uint64_t state = 256;
  std::string out(bytes, '\0');
  for (char& c : out) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    c = static_cast<char>(state >> 56);
  }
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

struct Figures {
  std::vector<double> gbs;
  void Add(size_t bytes, double seconds) { gbs.push_back(static_cast<double>(bytes) / seconds / 1e9); }
  double Median() const {
    std::vector<double> v = gbs;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  double Low() const { return *std::min_element(gbs.begin(), gbs.end()); }
  double High() const { return *std::max_element(gbs.begin(), gbs.end()); }
};

template <typename Pass>
double Seconds(Pass&& pass) {
  const auto start = Clock::now();
  pass();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Hash(text::Sha256::Kernel kernel, std::string_view bytes) {
  text::Sha256 hash(kernel);
  for (size_t i = 0; i < bytes.size(); i += kPiece) hash.Update(bytes.substr(i, kPiece));
  return hash.HexDigest();
}

// The digest a peer prints first for path ("sha256sum" or "openssl dgst -sha256 -r"), or
// empty when it could not run.
std::string PeerDigest(const std::string& peer, const std::string& path) {
  const std::string command = peer + " '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  char digest[65] = {};
  const size_t got = std::fread(digest, 1, 64, pipe);
  char rest[4096];
  while (std::fread(rest, 1, sizeof rest, pipe) > 0) {
  }
  return pclose(pipe) == 0 && got == 64 ? std::string(digest, 64) : "";
}

// The summary as the run makes it: the reader's line text and the bytes received, piece by piece.
size_t Summarize(std::string_view bytes, std::string_view line_text) {
  text::StdInDigest digest;
  const size_t pieces = (bytes.size() + kPiece - 1) / kPiece;
  for (size_t k = 0; k < pieces; ++k) {
    // Each piece's share of the line text, which grows with the line ends in it.
    const size_t from = line_text.size() * k / pieces, to = line_text.size() * (k + 1) / pieces;
    digest.Feed(line_text.substr(from, to - from));
    digest.Received(bytes.substr(k * kPiece, kPiece));
  }
  return digest.Finish().lines;
}

void Print(const char* name, const Figures& f, const char* note = "") {
  std::printf("  %-34s %6.2f GB/s  (%.2f-%.2f)%s\n", name, f.Median(), f.Low(), f.High(), note);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t bytes = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256) << 20;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  using Kernel = text::Sha256::Kernel;

  const std::string any = AnyBytes(bytes);
  char folder[] = "/tmp/tarvel-sha256-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const std::string path = std::string(folder) + "/input";
  FILE* file = std::fopen(path.c_str(), "wb");
  const bool written = file != nullptr && std::fwrite(any.data(), 1, any.size(), file) == any.size();
  if (file != nullptr && std::fclose(file) != 0) return 1;
  if (!written) return 1;

  const std::string portable_digest = Hash(Kernel::kPortable, any);
  // sha256sum's first run also brings the file into the page cache.
  const std::string coreutils = "sha256sum", openssl = "openssl dgst -sha256 -r";
  const bool agree = Hash(Kernel::kFastest, any) == portable_digest && PeerDigest(coreutils, path) == portable_digest;
  const bool with_openssl = PeerDigest(openssl, path) == portable_digest;

  Figures portable, fastest, peer, peer_openssl;
  std::vector<double> to_peer_portable, to_peer_fastest;
  for (int run = 0; run < runs; ++run) {
    const double p = Seconds([&] { (void)Hash(Kernel::kPortable, any); });
    const double f = Seconds([&] { (void)Hash(Kernel::kFastest, any); });
    const double s = Seconds([&] { (void)PeerDigest(coreutils, path); });
    if (with_openssl) peer_openssl.Add(bytes, Seconds([&] { (void)PeerDigest(openssl, path); }));
    portable.Add(bytes, p);
    fastest.Add(bytes, f);
    peer.Add(bytes, s);
    to_peer_portable.push_back(s / p);
    to_peer_fastest.push_back(s / f);
  }
  std::filesystem::remove_all(folder);
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("SHA-256 of %zu MiB of any bytes, medians of %d rounds (slowest-fastest round)%s\n", bytes >> 20, runs,
              agree ? "" : "; THE DIGESTS DIFFER");
  char note[64];
  std::snprintf(note, sizeof note, "  %.2fx sha256sum's pace", median(to_peer_portable));
  Print("portable kernel", portable, note);
  std::snprintf(note, sizeof note, "  %.2fx sha256sum's pace", median(to_peer_fastest));
  Print(text::Sha256::Accelerated() ? "fastest kernel (SHA instructions)" : "fastest kernel (portable here)", fastest,
        note);
  Print("sha256sum FILE (page cache)", peer);
  if (with_openssl) Print("openssl dgst -sha256 FILE", peer_openssl);

  const struct {
    const char* name;
    std::string input;
  } mixes[] = {
      {"80-byte LF lines", Fill(bytes, "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor\n")},
      {"random mix (short lines)", RandomMix(bytes)},
  };
  std::printf("the record's standard-input summary, %zu MiB, fed in 256 KiB pieces\n", bytes >> 20);
  uint64_t sink = 0;
  for (const auto& mix : mixes) {
    const std::string line_text = text::LinesOf(mix.input);
    Figures summary;
    for (int run = 0; run < runs; ++run) {
      summary.Add(bytes, Seconds([&] { sink += Summarize(mix.input, line_text); }));
    }
    Print(mix.name, summary);
  }
  return sink == 42 ? 2 : (agree ? 0 : 1);
}
