#include "view/find_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using view::FindInLine;
using view::FoldedNeedle;
using view::LineMatch;
using view::LineSpan;

namespace {

// Every match's start, in order, as found by calls of at most budget bytes each, forward from
// the start or backward from the end.
std::vector<std::pair<size_t, size_t>> AllMatches(const std::string& line, const std::string& typed, bool last,
                                                  size_t budget) {
  const std::string needle = FoldedNeedle(typed);
  std::vector<std::pair<size_t, size_t>> found;
  LineSpan span{0, line.size()};
  while (!span.Empty()) {
    LineSpan rest = span;
    const std::optional<LineMatch> match = FindInLine(line, needle, last, rest, budget);
    if (!match) {
      EXPECT_TRUE(last ? rest.to < span.to : rest.from > span.from) << "no progress";
      span = rest;
      continue;
    }
    found.emplace_back(match->start, match->end);
    // On from just after the start found (or before it).
    if (last) {
      span.to = match->start;
    } else {
      span.from = match->start + 1;
      while (span.from < line.size() && (static_cast<unsigned char>(line[span.from]) & 0xC0) == 0x80) ++span.from;
    }
  }
  return found;
}

struct FindCase {
  const char* name;
  std::string line;
  std::string typed;
  std::vector<std::pair<size_t, size_t>> matches;  // forward
};

const FindCase kCases[] = {
    {"plain text, ASCII case folded", "One one ONE", "one", {{0, 3}, {4, 7}, {8, 11}}},
    {"overlapping matches each count", "aaaa", "aa", {{0, 2}, {1, 3}, {2, 4}}},
    {"a control as its picture", "a\x1b[1mb\x1b", "\xe2\x90\x9b", {{1, 2}, {6, 7}}},
    {"NUL as its picture, beside plain text", std::string("x\0y\0", 4), "\xe2\x90\x80y", {{1, 3}}},
    {"stray bytes as U+FFFD, one each", "\xff\xfe" "a", "\xef\xbf\xbd" "a", {{1, 3}}},
    {"a cut sequence is stray too", "\xe2\x82" "x", "\xef\xbf\xbd\xef\xbf\xbd" "x", {{0, 3}}},
    {"UTF-8 text as it is, a non-ASCII letter in its own case only", "\xc3\xa9t\xc3\xa9 \xc3\x89T\xc3\x89",
     "\xc3\xa9t", {{0, 3}}},
    {"an invisible format character as its symbol", "a\xe2\x80\xae" "b", "\xe2\x90\xa6" "b", {{1, 5}}},
    {"the bytes of a control are not found", "a\x01" "b", "\x01", {}},
    {"nothing found", "abc", "abd", {}},
    {"a needle longer than the line", "ab", "abc", {}},
};

}  // namespace

// Every match is found forward and backward, by one call or by many small ones: a window's edge
// never hides a match that crosses it.
TEST(FindText, MatchesAsShownInAnyStep) {
  for (const FindCase& c : kCases) {
    SCOPED_TRACE(c.name);
    for (size_t budget : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{1} << 20}) {
      SCOPED_TRACE(budget);
      EXPECT_EQ(AllMatches(c.line, c.typed, false, budget), c.matches);
      auto backward = c.matches;
      std::reverse(backward.begin(), backward.end());
      EXPECT_EQ(AllMatches(c.line, c.typed, true, budget), backward);
    }
  }
}

// A long line is looked at a window at a time; a match across a window's edge is found whole.
TEST(FindText, LongLineInWindows) {
  std::string line(3 << 20, 'x');
  line.replace((1 << 20) - 2, 7, "\x01needle");
  const std::string needle = FoldedNeedle("\xe2\x90\x81NEEDLE");
  LineSpan span{0, line.size()};
  int calls = 0;
  std::optional<LineMatch> match;
  while (!match && !span.Empty()) {
    match = FindInLine(line, needle, false, span, size_t{1} << 20);
    ++calls;
  }
  ASSERT_TRUE(match);
  EXPECT_EQ(match->start, (1u << 20) - 2);
  EXPECT_EQ(match->end, (1u << 20) + 5);
  EXPECT_EQ(calls, 1);  // found whole by the window it starts in
  // An empty needle finds nothing, and says so at once.
  span = {0, line.size()};
  EXPECT_FALSE(FindInLine(line, "", false, span, 1));
  EXPECT_TRUE(span.Empty());
}
