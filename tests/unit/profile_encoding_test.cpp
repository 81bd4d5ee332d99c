/*
 * Checks the conversion between a settings file's raw bytes and the text in which keys are looked
 * up, in both directions. ProfileTextOf is tested on decoding alone, then ProfileBytesLike on
 * giving back the bytes it started from, and SetProfileValueInFile on changing one value in
 * between. The last two tests send the same kind of data through a real file with WriteWindowPos
 * and ReadWindowPos. Expected files come from Utf16Le for ASCII text and from Utf16 where single
 * units matter.
 */
#include "text/profile_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "config/window_pos.h"
#include "platform/file_io.h"
#include "support/temp_folder.h"

using namespace std::string_literals;

namespace {

// Little-endian UTF-16 of ASCII text, with its byte-order mark.
std::string Utf16Le(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  // The braced list keeps the zero high byte, which a C string would lose: 'K' becomes 4B 00.
  for (char c : ascii) bytes += std::string{c, '\0'};
  return bytes;
}

struct Case {
  const char* name;
  std::string file;
  std::string text;
};

// Literals with zero bytes need the s suffix, or the string would end at the first zero. Units
// D83D DE00 join into one four-byte character, while D83D before 'a' decodes to the replacement
// character EF BF BD. Full-width forms fold only from FF01 to FF5E, so FF11 reads as '1' but FF00
// and FF5F stay.
const Case kCases[] = {
    {"8-bit file taken as it is", "[S]\r\nK=\xE4\xFF\r\n", "[S]\r\nK=\xE4\xFF\r\n"},
    {"UTF-8 mark is no UTF-16", "\xEF\xBB\xBF[S]", "\xEF\xBB\xBF[S]"},
    {"UTF-16 little-endian", Utf16Le("[S]\r\nK=1\r\n"), "[S]\r\nK=1\r\n"},
    {"UTF-16 big-endian", "\xFE\xFF\0[\0S\0]"s, "[S]"},
    {"letters beyond ASCII", "\xFF\xFE\xE4\0\xAC\x20"s, "\xC3\xA4\xE2\x82\xAC"},
    {"surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
    {"lone surrogate", "\xFF\xFE\x3D\xD8" "a\0"s, "\xEF\xBF\xBD" "a"},
    {"odd last byte dropped", "\xFF\xFE" "a\0b"s, "a"},
    {"mark alone", "\xFF\xFE", ""},
    {"full-width forms read as ASCII", "\xFF\xFE\x11\xFF\x01\xFF\x5E\xFF\x00\xFF\x5F\xFF"s, "1!~\xEF\xBC\x80\xEF\xBD\x9F"},
};

TEST(ProfileEncoding, DecodesUtf16AndLeavesOtherBytesAlone) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::ProfileTextOf(c.file), c.text);
  }
}

TEST(ProfileEncoding, UnchangedTextGivesTheSameBytes) {
  for (const std::string& file :
       {Utf16Le("[S]\r\nK=1\r\n"), "\xFE\xFF\0[\0S\0]\xD8\x3D\xDE\x00"s, "plain\xFF"s,
        "\xFF\xFE\x3D\xD8" "a\0"s, "\xFE\xFF\xDC\x00\0a"s, "\xFF\xFE" "a\0b"s, "\xFF\xFE\xFD\xFF\x00\xD8"s}) {
    // Encoding the text afresh would not pass: a lone D83D decodes to U+FFFD, and the odd last
    // byte is not in the text at all. Both have to be taken from the original file. The last file
    // holds a real FFFD followed by D800, which look alike once decoded.
    EXPECT_EQ(text::ProfileBytesLike(file, text::ProfileTextOf(file)), file);
  }
}

// Units of a UTF-16 file in either order, with its byte-order mark; lone surrogates allowed.
std::string Utf16(const std::u16string& units, bool little = true) {
  std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t u : units) {
    // Units are split without pairing surrogates, so DE00 gives low byte 00 and high byte DE even
    // on its own.
    const char low = static_cast<char>(u & 0xFF);
    const char high = static_cast<char>(u >> 8);
    bytes += little ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

struct StoreCase {
  const char* name;
  std::string file;
  std::string expected;  // after WindowPos/Top is set to 7
};

// Each expected file differs from its input only in the value or the added lines. A file holding
// just the mark FE FF and 41 gets its new section in big-endian units, with 41 still last.
const StoreCase kStoreCases[] = {
    {"lone high surrogate in a comment before",
     Utf16(u";\xD83D\r\n[WindowPos]\r\nTop=1\r\n"), Utf16(u";\xD83D\r\n[WindowPos]\r\nTop=7\r\n")},
    {"lone low surrogate in a key after",
     Utf16(u"[WindowPos]\r\nTop=1\r\nX=\xDE00\r\n"), Utf16(u"[WindowPos]\r\nTop=7\r\nX=\xDE00\r\n")},
    {"lone surrogate right before the value",
     Utf16(u"[WindowPos]\r\n\xDC00=0\r\nTop=1\r\n"), Utf16(u"[WindowPos]\r\n\xDC00=0\r\nTop=7\r\n")},
    {"a lone surrogate that was the value is replaced",
     Utf16(u"[WindowPos]\r\nTop=\xD800\r\n"), Utf16(u"[WindowPos]\r\nTop=7\r\n")},
    {"big-endian lone surrogate kept",
     Utf16(u"[WindowPos]\r\nTop=1\r\n\xDBFF", false), Utf16(u"[WindowPos]\r\nTop=7\r\n\xDBFF", false)},
    {"odd last byte after a changed value",
     Utf16(u"[WindowPos]\r\nTop=1") + "\x0A", Utf16(u"[WindowPos]\r\nTop=7") + "\x0A"},
    {"odd last byte stays last when a section is added",
     Utf16(u"[A]\r\n") + "\xFF", Utf16(u"[A]\r\n[WindowPos]\r\nTop=7\r\n") + "\xFF"},
    {"odd last byte of a file that is only the mark",
     "\xFE\xFF\x41"s, Utf16(u"[WindowPos]\r\nTop=7\r\n", false) + "\x41"},
    {"surrogate pair and replacement character kept",
     Utf16(u"\xD83D\xDE00\xFFFD\r\n[WindowPos]\r\nTop=10\r\n"),
     Utf16(u"\xD83D\xDE00\xFFFD\r\n[WindowPos]\r\nTop=7\r\n")},
    {"change next to a character beyond the first plane",
     Utf16(u"[WindowPos]\r\nTop=\xD83D\xDE00\r\n"), Utf16(u"[WindowPos]\r\nTop=7\r\n")},
};

TEST(ProfileEncoding, StoreLeavesEveryByteOutsideTheValue) {
  for (const StoreCase& c : kStoreCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::SetProfileValueInFile(c.file, "WindowPos", "Top", "7"), c.expected);
  }
}

// A store into a UTF-16 settings file reads back and leaves the file all UTF-16.
TEST(ProfileEncoding, PlacementStoreKeepsAUtf16FileUtf16) {
  testing_support::TempFolder folder;
  const std::string path = folder.dir + "Tarvel.ini";
  const std::string before = Utf16Le("[General]\r\nSaveWindowPos=1\r\n[WindowPos]\r\nTop=5\r\n");
  ASSERT_TRUE(platform::WriteWholeFile(path, before));
  // Only Top is in the file, so the other three fields keep the defaults passed in.
  EXPECT_EQ(ReadWindowPos(path, {1, 2, 3, 4}), (TWindowBounds{1, 5, 3, 4}));
  ASSERT_TRUE(WriteWindowPos(path, {10, 20, 30, 40}));
  std::string after;
  ASSERT_EQ(platform::ReadWholeFile(path, after), platform::FileRead::kRead);
  // Top is replaced in place, and each missing key goes after the last one, so the order shows the
  // order of storing.
  EXPECT_EQ(after, Utf16Le("[General]\r\nSaveWindowPos=1\r\n[WindowPos]\r\nTop=20\r\nLeft=10\r\nHeight=40\r\nWidth=30\r\n"));
  EXPECT_EQ(ReadWindowPos(path, {}), (TWindowBounds{10, 20, 30, 40}));
}

// The four values are stored one by one, so a lone surrogate between them and an odd last
// byte survive too.
TEST(ProfileEncoding, PlacementStoreKeepsUnitsBetweenTheValues) {
  testing_support::TempFolder folder;
  const std::string path = folder.dir + "Tarvel.ini";
  const std::string before =
      Utf16(u"[WindowPos]\r\nTop=1\r\n;\xD801\r\nLeft=2\r\n\xDFFF=\xDFFF\r\nHeight=3\r\nWidth=4") + "!";
  ASSERT_TRUE(platform::WriteWholeFile(path, before));
  ASSERT_TRUE(WriteWindowPos(path, {10, 20, 30, 40}));
  std::string after;
  ASSERT_EQ(platform::ReadWholeFile(path, after), platform::FileRead::kRead);
  EXPECT_EQ(after, Utf16(u"[WindowPos]\r\nTop=20\r\n;\xD801\r\nLeft=10\r\n\xDFFF=\xDFFF\r\nHeight=40\r\nWidth=30") + "!");
}

}  // namespace
