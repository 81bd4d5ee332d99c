// Our profile reader beside the system's GetPrivateProfileStringA (Wine's, in our runs, which
// is written to read as Windows does), row by row on the same files.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <windows.h>

#include "launcher_win32.h"
#include "platform/file_io.h"
#include "text/profile.h"
#include "text/profile_encoding.h"

namespace {

using namespace std::string_literals;

// One row of the comparison: a profile file's bytes, the section and key to look up, and the one
// answer that both our reader and the system's must give. Because a row holds a single expected
// value, the two readers are checked against each other through it.
struct ProfileCase {
  const char* name;
  // The raw bytes of the file, in a std::string so that a NUL within them counts as content and
  // not as the end.
  std::string content;
  const char* section;
  const char* key;
  // An empty string is a different answer: the key is there with nothing after the equals sign.
  std::optional<std::string> value;  // nullopt: missing
};

// text as a little-endian UTF-16 file with its byte-order mark.
std::string Utf16Le(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    // Low byte first, to match the mark above: U+FF11 becomes the bytes 11 FF.
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// The pair of quotes comes on top of length, so Quoted(2046) puts 2048 bytes after the equals
// sign.
std::string Quoted(size_t length) { return "[S]\r\nK=\"" + std::string(length, 'q') + "\"\r\n"; }

TEST(ProfileReader, AgreesWithTheSystemsProfileFunctions) {
  // Contents with a NUL carry the s suffix, since a plain literal would convert only up to the
  // first NUL. Literals such as "\x1C" "1" are split because a hexadecimal escape takes in every
  // hex digit that follows it.
  const ProfileCase cases[] = {
      {"plain key", "[LogTo]\r\nFile=1\r\n", "LogTo", "File", "1"},
      {"names match without regard to case", "[logto]\r\nFILE=1\r\n", "LogTo", "File", "1"},
      {"blanks around names and values", "  [LogTo]  \r\n \tFile \t= \t1 \t\r\n", "LogTo", "File", "1"},
      {"LF and lone CR end lines", "[LogTo]\nScreen=0\rFile=1\n", "LogTo", "File", "1"},
      {"a comment line is no key", "[LogTo]\r\n;File=1\r\n", "LogTo", "File", std::nullopt},
      {"no inline comments", "[LogTo]\r\nFile=1 ;x\r\n", "LogTo", "File", "1 ;x"},
      {"first key of a name wins", "[LogTo]\r\nFile=1\r\nFile=0\r\n", "LogTo", "File", "1"},
      {"outer double quotes removed", "[LogTo]\r\nFile=\" 1\"\r\n", "LogTo", "File", " 1"},
      {"outer single quotes removed", "[LogTo]\r\nFile=' 1'\r\n", "LogTo", "File", " 1"},
      {"empty value", "[LogTo]\r\nFile=\r\n", "LogTo", "File", ""},
      {"missing section", "[General]\r\nFile=1\r\n", "LogTo", "File", std::nullopt},
      {"keys before any section belong to none", "File=1\r\n[LogTo]\r\n", "LogTo", "File", std::nullopt},
      {"anything after the bracket is ignored", "[LogTo] x\r\nFile=1\r\n", "LogTo", "File", "1"},
      // Ctrl-Z is a blank: DOS editors ended files with it.
      {"Ctrl-Z at the end of the file", "[S]\r\nK=1\x1A", "S", "K", "1"},
      {"Ctrl-Z on a line of its own at the end", "[S]\r\nK=1\r\n\x1A", "S", "K", "1"},
      {"Ctrl-Z at the start of a header", "\x1A[S]\r\nK=1\r\n", "S", "K", "1"},
      {"Ctrl-Z at the start of a key", "[S]\r\n\x1AK=1\r\n", "S", "K", "1"},
      {"Ctrl-Z inside a value stays", "[S]\r\nK=1\x1Ax\r\n", "S", "K", "1\x1Ax"},
      {"vertical tab inside a value stays", "[S]\r\nK=1\vx\r\n", "S", "K", "1\vx"},
      {"form feed inside a value stays", "[S]\r\nK=1\fx\r\n", "S", "K", "1\fx"},
      {"vertical tab and form feed around a value go", "[S]\r\n\vK\f=\v1\f\r\n", "S", "K", "1"},
      {"other control bytes are no blanks", "[S]\r\nK=\x1C" "1\x1F\r\n", "S", "K", "\x1C" "1\x1F"},
      {"a NUL ends the value", "[S]\r\nK=1\0x\r\n"s, "S", "K", "1"},
      {"a NUL first leaves it empty", "[S]\r\nK=\0" "1\r\n"s, "S", "K", ""},
      {"quotes before a NUL are removed", "[S]\r\nK=\"1\"\0x\r\n"s, "S", "K", "1"},
      {"a NUL inside quotes keeps the opening one", "[S]\r\nK=\"1\0x\"\r\n"s, "S", "K", "\"1"},
      {"a name counts up to its first NUL", "[S\0x]\r\nK\0y=1\r\n"s, "S", "K", "1"},
      {"full-width digit in a UTF-16 file", Utf16Le(u"[S]\r\nK=\uFF11\uFF12\r\n"), "S", "K", "12"},
      {"full-width hexadecimal in a UTF-16 file", Utf16Le(u"[S]\r\nK=\uFF0D\uFF04\uFF26\r\n"), "S", "K", "-$F"},
      {"Ctrl-Z and blanks in a UTF-16 file", Utf16Le(u"\x1A[S]\r\nK=\v1\x1A"), "S", "K", "1"},
      {"a header without a closing bracket is none", "[S\r\nK=1\r\n", "S", "K", std::nullopt},
      {"its keys stay in the section before", "[T]\r\n[S\r\nK=1\r\n", "T", "K", "1"},
      {"a header's name runs to the last bracket", "[S]x]\r\nK=1\r\n", "S]x", "K", "1"},
      {"so text and a second bracket hide the section", "[S]x]\r\nK=1\r\n", "S", "K", std::nullopt},
      {"a line without equals hides a later key", "[S]\r\nK\r\nK=1\r\n", "S", "K", std::nullopt},
      {"2046 bytes in quotes", Quoted(2046), "S", "K", std::string(2046, 'q')},
      {"2047 bytes in quotes lose the last", Quoted(2047), "S", "K", std::string(2046, 'q')},
      {"2048 bytes in quotes are cut to 2047", Quoted(2048), "S", "K", std::string(2047, 'q')},
      {"2048 bytes unquoted are cut to 2047", "[S]\r\nK=" + std::string(2048, 'q') + "\r\n", "S", "K",
       std::string(2047, 'q')},
  };
  const std::string folder = testing_support::MakeTempFolder();
  // A full path, because the system looks for a bare file name in the Windows folder.
  const std::string path = folder + "Tarvel.ini";
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares optionals, so a missing key and an empty value cannot pass for each other. A
    // mismatch here still lets the system's check below run.
    EXPECT_EQ(text::FindProfileValue(text::ProfileTextOf(c.content), c.section, c.key), c.value);
    // Every row uses the same path, so a failed write must stop the test: the system would
    // otherwise answer from the row before.
    ASSERT_TRUE(platform::WriteWholeFile(path, c.content));
    // Room for 2047 characters and the closing NUL, the length at which the longest rows expect
    // the value to be cut.
    char value[2048] = {};
    // The default text comes back when the section or key is not found, while an empty value comes
    // back as "". No row expects "<missing>" as a real value, so it can stand for nullopt in the
    // next check.
    GetPrivateProfileStringA(c.section, c.key, "<missing>", value, sizeof value, path.c_str());
    EXPECT_EQ(std::string(value), c.value.value_or("<missing>"));
  }
  testing_support::RemoveFolder(folder);
}

}  // namespace
