/*
 * Checks how bytes that may be malformed UTF-8 are split into characters. Each row is walked
 * forward with NextCharacter and back with PreviousCharacter, and both walks must stop at the same
 * offsets; a byte that is part of no valid sequence counts as a character of its own.
 * Utf8SequenceLength is then asked directly about single offsets.
 */
#include "text/utf8_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using text::NextCharacter;
using text::PreviousCharacter;
using text::Utf8SequenceLength;

namespace {

struct Case {
  const char* name;
  std::string bytes;
  std::vector<size_t> starts;  // where the characters start, then the end
};

// In the surrogates row ED A0 80 falls into three single bytes, while ED 9F BF, just below the
// surrogate range, stays whole: 0, 1, 2, 3, 6.
const Case kCases[] = {
    {"ASCII and NUL", std::string("a\0b", 3), {0, 1, 2, 3}},
    {"two, three and four bytes", "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80", {0, 2, 5, 9}},
    {"stray continuation bytes one by one",
     "\x80\xbf"
     "a",
     {0, 1, 2, 3}},
    {"cut sequence, then ASCII",
     "\xe2\x82"
     "a",
     {0, 1, 2, 3}},
    {"cut sequence at the end", "a\xf0\x9f\x98", {0, 1, 2, 3, 4}},
    {"overlong forms",
     "\xc0\x80\xc1\xbf\xe0\x9f\xbf\xf0\x8f\xbf\xbf",
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {"surrogates", "\xed\xa0\x80\xed\x9f\xbf", {0, 1, 2, 3, 6}},
    {"beyond U+10FFFF", "\xf4\x90\x80\x80\xf4\x8f\xbf\xbf", {0, 1, 2, 3, 4, 8}},
    {"bytes never in UTF-8", "\xf5\xff\xfe", {0, 1, 2, 3}},
    {"lead byte before a valid sequence", "\xc3\xc3\xa4", {0, 1, 3}},
};

}  // namespace

TEST(Utf8Sequence, CharactersStartAtTheSamePlacesForwardAndBackward) {
  for (const Case& c : kCases) {
    std::vector<size_t> forward{0};
    while (forward.back() < c.bytes.size()) forward.push_back(NextCharacter(c.bytes, forward.back()));
    EXPECT_EQ(forward, c.starts) << c.name;
    // Collected from the end down to 0, so it is reversed for the comparison.
    std::vector<size_t> backward{c.bytes.size()};
    while (backward.back() > 0) backward.push_back(PreviousCharacter(c.bytes, backward.back()));
    EXPECT_EQ(std::vector<size_t>(backward.rbegin(), backward.rend()), c.starts) << c.name;
  }
}

TEST(Utf8Sequence, LengthIsZeroWhereNoCharacterStarts) {
  // The first two offsets equal the size, where nothing is left to read; the third is on a
  // continuation byte.
  EXPECT_EQ(Utf8SequenceLength("", 0), 0u);
  EXPECT_EQ(Utf8SequenceLength("a", 1), 0u);
  EXPECT_EQ(Utf8SequenceLength("\xc3\xa4", 1), 0u);
  EXPECT_EQ(Utf8SequenceLength("\xc3\xa4", 0), 2u);
}
