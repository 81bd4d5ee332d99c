#include "report/input_digest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/seeded_bytes.h"
#include "text/launch_record.h"

namespace {

// The input's summary is the same whether it was taken where the pieces arrived or on the
// worker thread, whatever their sizes and however line text and received bytes alternate:
// below the size summed where it arrives, across it, and far past it.
TEST(InputDigest, SumsUpAsThePlainDigestDoesWhereverItRuns) {
  struct Case {
    const char* name;
    size_t size;
    uint32_t largest_piece;
  };
  const Case cases[] = {
      {"nothing", 0, 1},
      {"a few lines", 300, 7},
      {"just below a MiB", (size_t{1} << 20) - 1, 4096},
      {"just past a MiB", (size_t{1} << 20) + 1, 65536},
      {"6 MiB in pieces up to 300 KiB", size_t{6} << 20, 300u << 10},
      {"6 MiB in small pieces", size_t{6} << 20, 1000},
  };
  testing_support::SeededBytes random(29);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lines of every kind of end, and bytes of any value between them.
    std::string text;
    while (text.size() < c.size) {
      const uint32_t pick = random.Next() % 4;
      text += pick == 0 ? random.Bytes(random.Next() % 90) : pick == 1 ? "\r\n" : pick == 2 ? "\n" : "\r";
    }
    text.resize(c.size);
    std::vector<std::pair<bool, std::string>> pieces;  // (received bytes?, piece)
    for (size_t at = 0; at < text.size();) {
      const size_t n = std::min<size_t>(text.size() - at, 1 + random.Next() % c.largest_piece);
      pieces.emplace_back(false, text.substr(at, n));
      pieces.emplace_back(true, text.substr(at, n));
      at += n;
    }
    text::StdInDigest plain;
    InputDigest digest;
    for (const auto& [received, piece] : pieces) {
      if (received) {
        plain.Received(piece);
        digest.Received(piece);
      } else {
        plain.Feed(piece);
        digest.Feed(piece);
      }
    }
    EXPECT_EQ(digest.Finish(), plain.Finish());
  }
}

// Ended before its Finish (a read error ends the run early), it leaves nothing running.
TEST(InputDigest, EndsItsWorkerWhenDroppedUnfinished) {
  testing_support::SeededBytes random(30);
  for (int round = 0; round < 20; ++round) {
    InputDigest digest;
    const std::string piece = random.Bytes(size_t{512} << 10);
    for (int i = 0; i < 8; ++i) digest.Received(piece);
  }
}

}  // namespace
