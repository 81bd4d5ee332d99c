/*
 * Checks the JSON writer and reader against fixed text and against each other. AppendJsonBytes
 * writes bytes as a JSON string or as a base64 object, ParseJson turns text into a value or fails,
 * and JsonBytes gets the bytes back from either form. Tables pin the exact output and the accepted
 * grammar, and a run over generated bytes checks that the trip there and back loses nothing.
 */
#include "text/json.h"

#include <gtest/gtest.h>

#include <string>

#include "support/seeded_bytes.h"

namespace {

using text::AppendJsonBytes;
using text::JsonBytes;
using text::ParseJson;

std::string Written(std::string_view bytes) {
  std::string out;
  AppendJsonBytes(out, bytes);
  return out;
}

struct WriteCase {
  const char* name;
  std::string bytes;
  std::string json;
};

// Valid UTF-8 stays readable text; anything else is kept whole as base64, never patched.
TEST(JsonWrite, TextAsStringsEverythingElseAsBase64) {
  // One bad byte moves the whole string into base64, the good part included: "caf" and 0xE9 are 63
  // 61 66 E9, which gives "Y2Fm" and "6Q==". Overlong forms and encoded surrogates count as
  // invalid UTF-8 too.
  const WriteCase cases[] = {
      {"plain", "abc", "\"abc\""},
      {"empty", "", "\"\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line ends and tab", "\r\n\t", "\"\\r\\n\\t\""},
      {"other control bytes", std::string("\x01\x1f\0", 3), "\"\\u0001\\u001f\\u0000\""},
      {"DEL passes", "\x7f", "\"\x7f\""},
      {"multibyte UTF-8 passes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
      {"Latin-1 byte", "caf\xe9", "{\"base64\":\"Y2Fm6Q==\"}"},
      {"cut sequence", "\xe2\x82", "{\"base64\":\"4oI=\"}"},
      {"overlong slash", "\xc0\xaf", "{\"base64\":\"wK8=\"}"},
      {"encoded surrogate", "\xed\xa0\x80", "{\"base64\":\"7aCA\"}"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string json = Written(c.bytes);
    EXPECT_EQ(json, c.json);
    const auto parsed = ParseJson(json);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(JsonBytes(*parsed), c.bytes);
  }
}

TEST(JsonWrite, AnyBytesComeBackExactly) {
  testing_support::SeededBytes random(7);
  for (size_t size = 0; size < 300; ++size) {
    std::string bytes = random.Bytes(size % 40);
    // Mostly text with a few odd bytes, so both forms are exercised.
    if (size % 2 == 0) {
      // Maps a byte into 32 to 126, the printable ASCII range with quote and backslash in it: 255
      // % 95 is 65, and 32 + 65 is 'a'. Even rounds thus give JSON strings, while odd rounds keep
      // the raw bytes.
      for (char& c : bytes) c = static_cast<char>(' ' + (static_cast<unsigned char>(c) % 95));
    }
    const auto parsed = ParseJson(Written(bytes));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(JsonBytes(*parsed), bytes);
  }
}

struct ParseCase {
  const char* name;
  std::string json;
  bool valid;
};

TEST(JsonRead, AcceptsJsonAndNothingElse) {
  // Nesting has a limit: 64 open arrays pass and 66 fail. The million brackets must come back as a
  // plain failure and not exhaust the stack.
  const ParseCase cases[] = {
      {"object with every kind", " {\"a\":[1,-0.5e+3,true,false,null,\"x\"],\"b\":{}}\r\n", true},
      {"escaped surrogate pair", "\"\\ud83d\\ude00\"", true},
      {"empty text", "", false},
      {"two values", "1 2", false},
      {"trailing comma in array", "[1,]", false},
      {"trailing comma in object", "{\"a\":1,}", false},
      {"unquoted key", "{a:1}", false},
      {"leading zero", "01", false},
      {"bare minus", "-", false},
      {"dot without digits", "1.", false},
      {"raw control byte in string", "\"a\nb\"", false},
      {"invalid UTF-8 in string", "\"\xff\"", false},
      {"lone high surrogate", "\"\\ud800\"", false},
      {"lone low surrogate", "\"\\udc00\"", false},
      {"unknown escape", "\"\\x\"", false},
      {"short unicode escape", "\"\\u12\"", false},
      {"unclosed string", "\"abc", false},
      {"unclosed array", "[1", false},
      {"nesting 64 deep", std::string(64, '[') + std::string(64, ']'), true},
      {"nesting too deep", std::string(66, '[') + std::string(66, ']'), false},
      {"a million open brackets", std::string(1000000, '['), false},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseJson(c.json).has_value(), c.valid);
  }
}

TEST(JsonRead, DecodesEscapesAndNumbers) {
  // The last number is one above UINT64_MAX. It is still valid JSON, so parsing succeeds;
  // JsonUnsigned finds it out of range and gives nullopt, not a wrapped 0.
  const auto value = ParseJson("{\"s\":\"\\u00e9\\/\\b\\ud83d\\ude00\",\"n\":18446744073709551615,\"big\":18446744073709551616}");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->Find("s")->text, "\xc3\xa9/\b\xf0\x9f\x98\x80");
  EXPECT_EQ(text::JsonUnsigned(*value->Find("n")), UINT64_MAX);
  EXPECT_EQ(text::JsonUnsigned(*value->Find("big")), std::nullopt);
  EXPECT_EQ(value->Find("missing"), nullptr);
}

TEST(JsonRead, OnlyOurBase64ObjectsAreBytes) {
  // These texts all parse, so the refusal comes from JsonBytes: "Zg=" has three characters where
  // base64 needs groups of four, 1 is not a string, and the extra key "x" is enough to turn a good
  // object down.
  for (const char* json : {"{\"base64\":\"Zg=\"}", "{\"base64\":1}", "{\"base64\":\"Zg==\",\"x\":1}", "[]", "3"}) {
    SCOPED_TRACE(json);
    const auto value = ParseJson(json);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(JsonBytes(*value), std::nullopt);
  }
}

}  // namespace
