/*
 * Checks how raw bytes become text for display. One table of inputs runs through the UTF-16
 * decoder, the UTF-8 appender and the unit counter, and their results must agree. Utf8 turns the
 * decoded units back into UTF-8, so that both forms can be held against one expected string.
 */
#include "view/shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* name;
  std::string bytes;
  std::string shown;  // in UTF-8
  // One offset for each UTF-16 unit and a last one for the end: x and a four-byte character give
  // 0, 1, 1, 5. Left empty, it isn't compared.
  std::vector<uint32_t> byte_of;
};

const Case kCases[] = {
    {"ASCII passes as it is", "a b\tc", "a b\tc", {0, 1, 2, 3, 4, 5}},
    {"NUL shows as a symbol", std::string("a\0b", 3), "a\xe2\x90\x80" "b", {0, 1, 2, 3}},
    {"each stray byte is one replacement", "\xff\x80" "a", "\xef\xbf\xbd\xef\xbf\xbd" "a", {0, 1, 2, 3}},
    {"a cut sequence is one replacement per byte", "\xe2\x82", "\xef\xbf\xbd\xef\xbf\xbd", {0, 1, 2}},
    {"an overlong form is no character", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd", {0, 1, 2}},
    {"a two-byte character is one unit", "\xc3\xa4", "\xc3\xa4", {0, 2}},
    {"a four-byte character is two units of one place", "x\xf0\x9f\x98\x80", "x\xf0\x9f\x98\x80", {0, 1, 1, 5}},
    {"long ASCII runs around a NUL", std::string(20, 'a') + std::string(1, '\0') + std::string(20, 'b'),
     std::string(20, 'a') + "\xe2\x90\x80" + std::string(20, 'b'), {}},
};

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Joins a surrogate pair and steps past its second half: D83D DE00 gives 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    char buffer[4];
    out.append(buffer, view::EncodeUtf8(c, buffer));
  }
  return out;
}

// The UTF-16 form painted, the UTF-8 form copied and the count of units all show the same
// characters, and every unit leads back to the byte it came from.
TEST(ShownText, DecodedCopiedAndCountedAlike) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const view::ShownText shown = view::DecodeShown(c.bytes);
    EXPECT_EQ(Utf8(shown.text), c.shown);
    // Starts non-empty to show that the call adds to the string and keeps what it held.
    std::string copied = "<";
    view::AppendShownUtf8(c.bytes, copied);
    EXPECT_EQ(copied, "<" + c.shown);
    EXPECT_EQ(view::ShownUnits(c.bytes), shown.text.size());
    ASSERT_EQ(shown.byte_of.size(), shown.text.size() + 1);
    if (!c.byte_of.empty()) EXPECT_EQ(shown.byte_of, c.byte_of);
    EXPECT_EQ(shown.byte_of.back(), c.bytes.size());
  }
}

}  // namespace
