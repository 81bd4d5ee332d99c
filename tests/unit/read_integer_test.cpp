/*
 * Runs tables of text through the integer readers and compares the results. One table feeds both
 * ReadInteger, which takes a default, and ParseSettingsInteger, which returns an optional, so the
 * two have to agree on which texts are numbers. A second table passes whole profile texts to
 * ReadProfileBool, where a nonzero number gives true, zero gives false, and a missing or
 * unreadable value keeps the default.
 */
#include "text/read_integer.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string_view>

using namespace std::string_view_literals;

using text::ParseSettingsInteger;
using text::ReadInteger;
using text::ReadProfileBool;

namespace {

// No row expects 470 as a parsed number, so this result can only mean that the text was rejected.
constexpr int kDefault = 470;

struct Case {
  const char* name;
  // A view carries its own length. The NUL row relies on this: with the sv suffix it holds two
  // characters, while a plain literal would end at the NUL and test "5" instead.
  std::string_view input;
  int expected;
};

// Hex digits fill 32 bits that are then read as signed, so $80000000 is INT_MIN, and a minus
// negates modulo 2^32, so -$FFFFFFFF gives 1. Decimals get no such wrap: 2147483648 gives the
// default.
const Case kCases[] = {
    {"one", "1", 1},
    {"minus one", "-1", -1},
    {"0x prefix", "0x10", 16},
    {"0X prefix, lower-case digits", "0X1f", 31},
    {"dollar prefix", "$A", 10},
    {"x prefix", "x1F", 31},
    {"zero", "0", 0},
    {"double zero", "00", 0},
    {"leading zeros", "007", 7},
    {"minus zero", "-0", 0},
    {"a word", "true", kDefault},
    {"empty", "", kDefault},
    {"only blanks", "   ", kDefault},
    {"leading spaces", "  5", 5},
    {"a leading tab is not skipped", "\t5", kDefault},
    {"trailing space", "5 ", kDefault},
    {"trailing letter", "5x", kDefault},
    {"exponent", "1e3", kDefault},
    {"plus sign", "+7", 7},
    {"space between sign and digits", "- 5", kDefault},
    {"two signs", "+-5", kDefault},
    {"minus before dollar", "-$10", -16},
    {"plus before dollar", "+$A", 10},
    {"minus before 0x after a space", " -0x10", -16},
    {"space then 0x", " 0x10", 16},
    {"all bits set", "$FFFFFFFF", -1},
    {"0x with all bits set", "0xFFFFFFFF", -1},
    {"top bit set", "$80000000", INT_MIN},
    {"minus top bit wraps around", "-$80000000", INT_MIN},
    {"minus all bits wraps around", "-$FFFFFFFF", 1},
    {"hex beyond 32 bits", "$100000000", kDefault},
    {"0x beyond 32 bits", "0x100000000", kDefault},
    {"hex leading zeros", "$00000000FFFFFFFF", -1},
    {"largest decimal", "2147483647", INT_MAX},
    {"decimal beyond range", "2147483648", kDefault},
    {"smallest decimal", "-2147483648", INT_MIN},
    {"decimal below range", "-2147483649", kDefault},
    {"very long decimal", "99999999999999999999999", kDefault},
    {"0x alone", "0x", kDefault},
    {"0x then a sign", "0x-1", kDefault},
    {"X alone", "X", kDefault},
    {"dollar alone", "$", kDefault},
    {"minus alone", "-", kDefault},
    {"dollar then a sign", "$-1", kDefault},
    {"not a hex digit", "$G", kDefault},
    {"two hex prefixes", "$x1", kDefault},
    {"NUL after the digits", "5\0"sv, kDefault},
};

TEST(ReadInteger, ConvertsTheWholeText) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadInteger(c.input, kDefault), c.expected);
    std::optional<int> parsed = ParseSettingsInteger(c.input);
    // Turns a rejection into kDefault, so that one expected column serves both functions.
    EXPECT_EQ(parsed.value_or(kDefault), c.expected);
  }
}

TEST(ReadInteger, MissingValueGivesTheDefault) {
  EXPECT_EQ(ReadInteger(std::nullopt, kDefault), kDefault);
  // Checked directly, since value_or in the table could not tell nullopt from a parsed 470.
  EXPECT_EQ(ParseSettingsInteger("true"), std::nullopt);
}

TEST(ReadProfileBool, IsTheIntegerComparedWithZero) {
  struct BoolCase {
    const char* name;
    std::string_view content;
    bool default_value;
    bool expected;
  };
  // Where K holds a number, the default is the opposite of the expected result, so falling back to
  // it would fail the row. The negative rows rule out a test for greater than zero.
  const BoolCase cases[] = {
      {"one", "[S]\nK=1", false, true},
      {"minus one", "[S]\nK=-1", false, true},
      {"hex", "[S]\nK=0x10", false, true},
      {"zero over a true default", "[S]\nK=0", true, false},
      {"double zero", "[S]\nK=00", true, false},
      {"a word keeps a false default", "[S]\nK=true", false, false},
      {"a word keeps a true default", "[S]\nK=no", true, true},
      {"empty keeps the default", "[S]\nK=", true, true},
      {"missing keeps the default", "[S]\nOther=0", true, true},
      {"high bit only", "[S]\nK=$80000000", false, true},
  };
  for (const BoolCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadProfileBool(c.content, "S", "K", c.default_value), c.expected);
  }
}

}  // namespace
