// The standard-input summary fed in pieces of any size, compared with a plain reading of the
// same rules: lines end at CR LF, the first lines' hashes are kept, the kinds of line end
// received are named. Optionally after as many lines as keep hashes, so the lines past them
// are only counted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "text/launch_record.h"
#include "text/sha256.h"

namespace {

uint64_t Fnv(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  return hash;
}

text::StdInSummary Reference(std::string_view text) {
  text::StdInSummary summary;
  summary.bytes = text.size();
  summary.sha256 = text::Sha256Hex(text);
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find("\r\n", from);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = text.size();
    if (summary.line_hashes.size() < text::StdInSummary::kMaxLineHashes) {
      summary.line_hashes.push_back(Fnv(text.substr(from, end - from)));
    }
    ++summary.lines;
    from = ended ? end + 2 : end;
  }
  bool lf = false, cr_lf = false, cr = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') (i > 0 && text[i - 1] == '\r' ? cr_lf : lf) = true;
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) cr = true;
  }
  if (!text.empty()) {
    const int kinds = lf + cr_lf + cr;
    summary.line_ends = kinds == 0 ? "none" : kinds > 1 ? "mixed" : lf ? "LF" : cr_lf ? "CR LF" : "CR";
    if (kinds > 0 && text.back() != '\n' && text.back() != '\r') summary.line_ends += ", none at the end";
  }
  return summary;
}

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

}  // namespace

// Layout: byte 0 chooses the largest piece (low three bits), whether the input comes after
// the lines that keep hashes (bit 3), and seeds the cuts; the rest is the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text;
  if ((data[0] & 8) != 0) {
    for (size_t i = 0; i < text::StdInSummary::kMaxLineHashes; ++i) text += "\r\n";
  }
  text.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  const text::StdInSummary expected = Reference(text);
  Check(text::SummarizeStdIn(text) == expected, "the summary of the whole differs from the plain reading");

  constexpr size_t kLimits[] = {1, 2, 7, 8, 9, 64, 4096, 1 << 16};
  // The line text and the bytes cut apart, as the reader hands them on.
  Pieces lines{0x9e3779b9u ^ data[0], kLimits[data[0] & 7]};
  Pieces bytes{0x85ebca6bu ^ data[0], kLimits[(data[0] >> 4) & 7]};
  // The lines before the last kept ones go in whole; the cuts fall around and after it.
  const size_t start = text.size() + 1 == size ? 0 : 2 * text::StdInSummary::kMaxLineHashes - 16;
  text::StdInDigest digest;
  digest.Feed(std::string_view(text).substr(0, start));
  for (size_t at = start; at < text.size();) {
    const size_t n = lines.Next();
    digest.Feed(std::string_view(text).substr(at, n));
    at += n;
  }
  digest.Received(std::string_view(text).substr(0, start));
  for (size_t at = start; at < text.size();) {
    const size_t n = bytes.Next();
    digest.Received(std::string_view(text).substr(at, n));
    at += n;
  }
  Check(digest.Finish() == expected, "the summary fed in pieces differs from the plain reading");
  return 0;
}
