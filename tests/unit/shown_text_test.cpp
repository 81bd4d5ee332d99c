#include "view/shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* name;
  std::string bytes;
  std::string shown;  // in UTF-8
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
    // Only the report's own line ends start a line: nothing in a parameter can pass for the
    // next one, and nothing invisible hides in it.
    {"line separator: no second row that looks like a parameter", "a\xe2\x80\xa8Param 2: spoofed",
     "a\xe2\x90\xa4Param 2: spoofed", {}},
    {"paragraph separator", "a\xe2\x80\xa9" "b", "a\xc2\xb6" "b", {0, 1, 4, 5}},
    {"next line, a C1 control", "a\xc2\x85" "b", "a\xe2\x90\xa4" "b", {0, 1, 3, 4}},
    {"other C1 controls", "\xc2\x80\xc2\x9b", "\xe2\x90\xa6\xe2\x90\xa6", {0, 2, 4}},
    {"form feed, vertical tab, a lone CR, escape", "\f\v\r\x1b", "\xe2\x90\x8c\xe2\x90\x8b\xe2\x90\x8d\xe2\x90\x9b",
     {0, 1, 2, 3, 4}},
    {"the separators of the bidirectional algorithm", "\x1c\x1f", "\xe2\x90\x9c\xe2\x90\x9f", {0, 1, 2}},
    {"DEL", "\x7f", "\xe2\x90\xa1", {0, 1}},
    {"a tab stays a tab", "a\tb", "a\tb", {0, 1, 2, 3}},
    {"right-to-left override", "x\xe2\x80\xaegpj.exe", "x\xe2\x90\xa6gpj.exe", {}},
    {"embeddings, isolates and marks", "\xe2\x80\xab\xe2\x81\xa7\xe2\x80\x8f\xd8\x9c",
     "\xe2\x90\xa6\xe2\x90\xa6\xe2\x90\xa6\xe2\x90\xa6", {0, 3, 6, 9, 11}},
    {"zero width space, word joiner, byte-order mark, soft hyphen",
     "\xe2\x80\x8b\xe2\x81\xa0\xef\xbb\xbf\xc2\xad",
     "\xe2\x90\xa6\xe2\x90\xa6\xe2\x90\xa6\xe2\x90\xa6", {0, 3, 6, 9, 11}},
    {"a tag character, which hides text", "\xf3\xa0\x81\x81", "\xe2\x90\xa6", {0, 4}},
    {"joiners stay: scripts and emoji need them", "\xe2\x80\x8c\xe2\x80\x8d", "\xe2\x80\x8c\xe2\x80\x8d",
     {0, 3, 6}},
    {"right-to-left letters stay letters", "\xd7\xa9\xd7\x9c", "\xd7\xa9\xd7\x9c", {0, 2, 4}},
    {"controls inside a long ASCII run", std::string(13, 'a') + "\f" + std::string(13, 'b') + "\x7f",
     std::string(13, 'a') + "\xe2\x90\x8c" + std::string(13, 'b') + "\xe2\x90\xa1", {}},
    {"long ASCII runs around a NUL", std::string(20, 'a') + std::string(1, '\0') + std::string(20, 'b'),
     std::string(20, 'a') + "\xe2\x90\x80" + std::string(20, 'b'), {}},
};

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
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
    std::string copied = "<";
    view::AppendShownUtf8(c.bytes, copied);
    EXPECT_EQ(copied, "<" + c.shown);
    EXPECT_EQ(view::ShownUnits(c.bytes), shown.text.size());
    std::u16string written(shown.text.size() + 1, u'#');
    EXPECT_EQ(view::WriteShownUtf16(c.bytes, written.data()), shown.text.size());
    EXPECT_EQ(written, shown.text + u"#");
    ASSERT_EQ(shown.byte_of.size(), shown.text.size() + 1);
    if (!c.byte_of.empty()) {
      EXPECT_EQ(shown.byte_of, c.byte_of);
    }
    EXPECT_EQ(shown.byte_of.back(), c.bytes.size());
  }
}

}  // namespace

namespace {

// Text in a single-byte code page (as a system hands it over where that is its code page):
// its bytes that are no UTF-8 show as the code page's characters; UTF-8 still decodes, and a
// byte the code page has no character for is still U+FFFD.
TEST(ShownText, StrayBytesInACodePage) {
  view::CodePageBytes latin1{};
  for (int b = 0xA0; b <= 0xFF; ++b) latin1[static_cast<size_t>(b - 0x80)] = static_cast<char16_t>(b);
  view::ShowStrayBytesIn(&latin1);
  const std::string bytes = "caf\xe9 \xc3\xa9 \x81";
  const std::string shown = "caf\xc3\xa9 \xc3\xa9 \xef\xbf\xbd";
  std::string copied;
  view::AppendShownUtf8(bytes, copied);
  const view::ShownText decoded = view::DecodeShown(bytes);
  view::ShowStrayBytesIn(nullptr);
  EXPECT_EQ(copied, shown);
  EXPECT_EQ(decoded.text, u"caf\u00e9 \u00e9 \ufffd");
}

}  // namespace
