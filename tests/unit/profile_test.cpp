/*
 * Pins down the rules for looking up and setting a key in settings text held in memory.
 * FindProfileValue is run over a table of small contents, then over length limits, very large
 * inputs and garbage. SetProfileValue is compared byte for byte with expected contents, and
 * finally both are joined: a value set in random content has to be found again. The two functions
 * must agree on what counts as a header, a key and a blank, so a rule changed in one usually needs
 * the same change in the other.
 */
#include "text/profile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/seeded_bytes.h"

using namespace std::string_view_literals;
using text::FindProfileValue;
using text::SetProfileValue;

namespace {

// An expected nullopt means the key has no value to find, while an empty string means it was found
// empty; callers can tell the two apart.
struct FindCase {
  const char* name;
  std::string_view content;
  std::string_view section;
  std::string_view key;
  std::optional<std::string_view> expected;
};

// Contents carry the sv suffix so that embedded NULs count towards their length. Several results
// depend on the order of steps: in K="1 followed by a NUL and a quote, the value ends at the NUL
// first, so the opening quote has no partner and stays. A header's name runs to the last bracket,
// so "[S] junk ] ;x" names "S] junk " and not S. "[K=v]" is a header too, which is why K=w below
// it no longer belongs to S.
const FindCase kFindCases[] = {
    {"CR LF line ends", "[S]\r\nK=v\r\n"sv, "S", "K", "v"},
    {"LF line ends", "[S]\nK=v\n"sv, "S", "K", "v"},
    {"lone CR line ends", "[S]\rA=1\rK=v"sv, "S", "K", "v"},
    {"LF then CR are two line ends", "[S]\n\rK=v"sv, "S", "K", "v"},
    {"last line without line end", "[S]\r\nK=v"sv, "S", "K", "v"},
    {"blanks around line, key and value", " \t[ S ]\t\r\n \t K \t= \t v w \t\r\n"sv, "S", "K",
     "v w"},
    {"names ignore case, value keeps it", "[general]\nautoexit=Yes\n"sv, "GENERAL", "AutoExit",
     "Yes"},
    {"blank inside a section name", "[Log To]\nK=v\n"sv, "log to", "K", "v"},
    {"text after the bracket is ignored", "[S] x ;y\nK=v\n"sv, "S", "K", "v"},
    {"name runs to the last bracket", "[S]x]\nK=v\n"sv, "S]x", "K", "v"},
    {"text and a second bracket make another name", "[S] junk ] ;x\nK=v\n"sv, "S", "K", std::nullopt},
    {"a line without a closing bracket is no header", "[T]\n[S \nK=v\n"sv, "T", "K", "v"},
    {"nor starts the section it names", "[S \nK=v\n"sv, "S", "K", std::nullopt},
    {"header line holding an equals sign", "[S]\n[K=v]\nK=w\n"sv, "S", "K", std::nullopt},
    {"comment line skipped", "[S]\n ;K=c\nK=v\n"sv, "S", "K", "v"},
    {"commented header hides its section", ";[S]\nK=v\n"sv, "S", "K", std::nullopt},
    {"no inline comments", "[S]\nFile=1 ;x\n"sv, "S", "File", "1 ;x"},
    {"hash is an ordinary character", "[S]\n#K=h\nK=v\n"sv, "S", "#K", "h"},
    {"double quotes removed, inside kept", "[S]\nK= \" a \" \n"sv, "S", "K", " a "},
    {"single quotes removed", "[S]\nK='b'\n"sv, "S", "K", "b"},
    {"empty quoted value", "[S]\nK=''\n"sv, "S", "K", ""},
    {"only one pair of quotes removed", "[S]\nK=\"\"x\"\"\n"sv, "S", "K", "\"x\""},
    {"mismatched quotes stay", "[S]\nK=\"c'\n"sv, "S", "K", "\"c'"},
    {"a lone quote is no pair", "[S]\nK=\"\n"sv, "S", "K", "\""},
    {"quote at one end only", "[S]\nK=\"abc\n"sv, "S", "K", "\"abc"},
    {"first key wins", "[S]\nK=1\nk=2\n"sv, "S", "K", "1"},
    {"first section wins", "[S]\nK=1\n[s]\nK=2\n"sv, "S", "K", "1"},
    {"keys of a later duplicate section unseen", "[S]\nA=1\n[T]\n[S]\nK=2\n"sv, "S", "K",
     std::nullopt},
    {"line without equals is a key without a value", "[S]\nK\nK=v\n"sv, "S", "K", std::nullopt},
    {"only a line without equals", "[S]\nK\n"sv, "S", "K", std::nullopt},
    {"lines before the first section hold no keys", "K=v\n[S]\n"sv, "S", "K", std::nullopt},
    {"key ends at the first equals sign", "[S]\nK=a=b\n"sv, "S", "K", "a=b"},
    {"empty value is found", "[S]\nK=\n"sv, "S", "K", ""},
    {"blank value is found empty", "[S]\nK= \t\n"sv, "S", "K", ""},
    {"missing section", "[T]\nK=v\n"sv, "S", "K", std::nullopt},
    {"missing key", "[S]\nA=v\n"sv, "S", "K", std::nullopt},
    {"key of another section", "[S]\n[T]\nK=v\n"sv, "S", "K", std::nullopt},
    {"empty content", ""sv, "S", "K", std::nullopt},
    {"byte-order mark skipped", "\xEF\xBB\xBF[S]\r\nK=v\r\n"sv, "S", "K", "v"},
    {"byte-order mark only at the very start", "\n\xEF\xBB\xBF[S]\nK=v\n"sv, "S", "K",
     std::nullopt},
    {"a NUL ends a value", "[S]\0x\n\0=z\nK=a\0b\n"sv, "S", "K", "a"},
    {"a NUL before the closing quote keeps the opening one", "[S]\nK=\"1\0\"\n"sv, "S", "K", "\"1"},
    {"quotes before a NUL are removed", "[S]\nK='1'\0x\n"sv, "S", "K", "1"},
    {"a name counts up to its first NUL", "[S\0x]\nK\0y=v\n"sv, "S", "K", "v"},
    {"vertical tab and form feed are blanks", "[S]\n\vK\f=\v\fv\v\f\n"sv, "S", "K", "v"},
    {"vertical tab and form feed inside a value stay", "[S]\nK=1\vx\fy\n"sv, "S", "K", "1\vx\fy"},
    {"Ctrl-Z at the end of the file", "[S]\nK=1\x1A"sv, "S", "K", "1"},
    {"Ctrl-Z at the start of a line", "\x1A[S]\n\x1AK=1\n\x1A\n"sv, "S", "K", "1"},
    {"Ctrl-Z inside a value stays", "[S]\nK=1\x1Ax\n"sv, "S", "K", "1\x1Ax"},
    {"other control bytes are no blanks", "[S]\nK=\x1C" "1\x1F\n"sv, "S", "K", "\x1C" "1\x1F"},
};

TEST(ProfileFind, FollowsTheLineAndNameRules) {
  for (const FindCase& c : kFindCases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> found = FindProfileValue(c.content, c.section, c.key);
    // This has to stop the test on a mismatch, since the comparison below dereferences both
    // optionals.
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (found) {
      EXPECT_EQ(*found, *c.expected);
    }
  }
}

TEST(ProfileFind, CutsValuesToTheirFirst2047Bytes) {
  struct Case {
    const char* name;
    std::string value_text;
    std::string expected;
  };
  // Stripping the quotes and then keeping the first 2047 bytes would not satisfy this table.
  // Inside quotes, 2046 bytes give 2046, 2047 also give 2046, and 2048 give 2047. Only the middle
  // case tells that simpler rule apart, so it must stay when the cutting is reworked.
  const Case cases[] = {
      {"exactly 2047 bytes stay", std::string(2047, 'a'), std::string(2047, 'a')},
      {"longer values are cut", std::string(2047, 'a') + "bcd", std::string(2047, 'a')},
      {"a long quoted value loses its quotes first",
       "\"" + std::string(3000, 'q') + "\"", std::string(2047, 'q')},
      {"2046 bytes in quotes stay whole", "'" + std::string(2046, 'q') + "'", std::string(2046, 'q')},
      {"2047 bytes in quotes lose the closing quote's neighbour",
       "\"" + std::string(2047, 'q') + "\"", std::string(2046, 'q')},
      {"2048 bytes in quotes are cut to 2047", "\"" + std::string(2048, 'q') + "\"", std::string(2047, 'q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content = "[S]\r\nK=" + c.value_text + "\r\n";
    EXPECT_EQ(FindProfileValue(content, "S", "K"), c.expected);
  }
}

TEST(ProfileFind, CopesWithAHugeSingleLine) {
  std::string content(50'000'000, 'x');
  // The equals sign makes the huge line a key with a value, but it stands before the first section
  // and so must not be matched.
  content[1000] = '=';
  content += "\n[S]\nK=v\n";
  EXPECT_EQ(FindProfileValue(content, "S", "K"), "v");
}

// Every line end kind on its own, so a scan that looks ahead for the missing kind on every
// line would never finish.
TEST(ProfileFind, ScansManyLinesOfEachLineEndInLinearTime) {
  for (std::string_view line_end : {"\n"sv, "\r"sv, "\r\n"sv}) {
    SCOPED_TRACE(line_end == "\n" ? "LF" : line_end == "\r" ? "CR" : "CR LF");
    const std::string line = "a=b" + std::string(line_end);
    // The first "a=b" shares the header's line and is ignored as text after the bracket, so the
    // section is still named S.
    std::string content = "[S]" + line;
    // The loop stops at 8 MiB or at most four bytes beyond it, and "K=v" adds three more, so the
    // spare 16 bytes avoid a reallocation.
    content.reserve((8u << 20) + 16);
    while (content.size() < 8u << 20) content += line;
    // The wanted key is the very last line and has no line end, so the lookup has to cross every
    // line before it.
    content += "K=v";
    EXPECT_EQ(FindProfileValue(content, "S", "K"), "v");
  }
}

TEST(ProfileFind, ReadsA100MiBFileToTheEnd) {
  std::string content = "[Other]\r\n";
  // A line is 35 bytes long, so the loop overshoots by at most 34, and the closing section adds
  // 10; both fit in the spare 64.
  content.reserve((100u << 20) + 64);
  const std::string line = "Key=some ordinary value of a line\r\n";
  while (content.size() < 100u << 20) content += line;
  // Standing after 100 MiB of another section, this is found only if no size limit stops the scan
  // early.
  content += "[S]\r\nK=v\r\n";
  EXPECT_EQ(FindProfileValue(content, "S", "K"), "v");
}


// A section planted at the start, its key's value a long run of garbage, then garbage to the
// end: the lookup finds the value, cut to 2047 bytes, and reads the rest without harm.
TEST(ProfileFind, SurvivesBinaryGarbage) {
  testing_support::SeededBytes bytes(42);
  // Without line breaks, CR, LF and NUL become 'x', because any of them would end the planted
  // value early and change the expected result.
  auto garbage = [&bytes](size_t size, bool line_breaks) {
    std::string text(size, '\0');
    for (char& c : text) {
      c = static_cast<char>(bytes.Next() & 0xFF);
      if (!line_breaks && (c == '\r' || c == '\n' || c == '\0')) c = 'x';
    }
    return text;
  };
  for (std::string_view section : {"S"sv, ""sv, "\x01"sv}) {
    SCOPED_TRACE(testing::PrintToString(std::string(section)));
    // The leading 'v' keeps a random blank or quote from being the first byte, where it would be
    // trimmed or paired. At 3001 bytes the value is well past the cut.
    const std::string value = "v" + garbage(3000, false);
    // The planted section comes first because the first section of a name wins, so a chance header
    // in the garbage can't replace it.
    const std::string content = "[" + std::string(section) + "]\nK=" + value + "\n" + garbage(4u << 20, true);
    std::optional<std::string> found = FindProfileValue(content, section, "K");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, value.substr(0, 2047));
    // A key that isn't there makes the search go on past K and into the garbage.
    EXPECT_EQ(FindProfileValue(content, section, "missing"), std::nullopt);
  }
}

// The expected content is the whole result, so a byte changed anywhere else fails the case as
// well.
struct SetCase {
  const char* name;
  std::string_view content;
  std::string_view key;
  std::string_view expected;
};

// All cases set key in section "S" to "v".
const SetCase kSetCases[] = {
    {"empty content gets section and key", ""sv, "K", "[S]\r\nK=v\r\n"sv},
    {"existing key keeps spelling and CR LF", "[S]\r\n k = old \r\nX=1\r\n"sv, "K",
     "[S]\r\n k =v\r\nX=1\r\n"sv},
    {"existing key keeps LF", "[S]\nK=old\nX=1\n"sv, "K", "[S]\nK=v\nX=1\n"sv},
    {"existing key keeps lone CR", "[S]\rK=old\rX=1"sv, "K", "[S]\rK=v\rX=1"sv},
    {"existing key at end of file gains no line end", "[S]\nK=old"sv, "K", "[S]\nK=v"sv},
    {"blanks before the line end replaced too", "[S]\r\nK=1  \t\r\n"sv, "K", "[S]\r\nK=v\r\n"sv},
    {"value after the first equals sign replaced", "[S]\nK=a=b\n"sv, "K", "[S]\nK=v\n"sv},
    {"first occurrence of a key replaced", "[S]\nK=1\nK=2\n"sv, "K", "[S]\nK=v\nK=2\n"sv},
    {"names ignore case", "[s]\nk=1\n"sv, "K", "[s]\nk=v\n"sv},
    {"new key after the last key, before blanks and comments",
     "[S]\r\nA=1\r\n\r\n;c\r\n[T]\r\nB=2\r\n"sv, "K",
     "[S]\r\nA=1\r\nK=v\r\n\r\n;c\r\n[T]\r\nB=2\r\n"sv},
    {"new key right after a header without keys", "[S]\n;c\n[T]\n"sv, "K",
     "[S]\nK=v\r\n;c\n[T]\n"sv},
    {"header at end of file gets a line end", "[S]"sv, "K", "[S]\r\nK=v\r\n"sv},
    {"last key at end of file gets a line end", "[S]\nA=1"sv, "K", "[S]\nA=1\r\nK=v\r\n"sv},
    {"line without equals is not a key to follow", "[S]\nA=1\njunk\n"sv, "K",
     "[S]\nA=1\nK=v\r\njunk\n"sv},
    {"a key without a value gets one", "[S]\n k \t\nK=old\n"sv, "K", "[S]\n k=v\nK=old\n"sv},
    {"a section line without a closing bracket stays in the section", "[S]\nA=1\n[T\n"sv, "K",
     "[S]\nA=1\nK=v\r\n[T\n"sv},
    {"commented key is not replaced", "[S]\n;K=1\n"sv, "K", "[S]\nK=v\r\n;K=1\n"sv},
    {"key only in a later duplicate section goes to the first",
     "[S]\nA=1\n[S]\nK=old\n"sv, "K", "[S]\nA=1\nK=v\r\n[S]\nK=old\n"sv},
    {"key before the first section untouched", "K=0\n[S]\n"sv, "K", "K=0\n[S]\nK=v\r\n"sv},
    {"missing section appended after a line end", "[T]\nB=2"sv, "K",
     "[T]\nB=2\r\n[S]\r\nK=v\r\n"sv},
    {"missing section appended to a file ending in LF", "[T]\nB=2\n"sv, "K",
     "[T]\nB=2\n[S]\r\nK=v\r\n"sv},
    {"missing section appended to a file ending in CR", "x\r"sv, "K", "x\r[S]\r\nK=v\r\n"sv},
    {"byte-order mark alone is empty content", "\xEF\xBB\xBF"sv, "K",
     "\xEF\xBB\xBF[S]\r\nK=v\r\n"sv},
    {"byte-order mark kept", "\xEF\xBB\xBF[S]\r\nK=1\r\n"sv, "K",
     "\xEF\xBB\xBF[S]\r\nK=v\r\n"sv},
    {"NUL bytes elsewhere kept", "[S]\n\0x\nK=1\n\0"sv, "K", "[S]\n\0x\nK=v\n\0"sv},
};

TEST(ProfileSet, KeepsEveryOtherByte) {
  for (const SetCase& c : kSetCases) {
    SCOPED_TRACE(c.name);
    // An existing key keeps everything up to its equals sign, and the rest is replaced up to the
    // line end: " k = old " becomes " k =v". A new line ends in CR LF even in a file that uses LF,
    // so "[S]\nA=1" becomes "[S]\nA=1\r\nK=v\r\n", where the first CR LF closes the line that had
    // none.
    EXPECT_EQ(SetProfileValue(c.content, "S", c.key, "v"), c.expected);
  }
}

TEST(ProfileSet, EmptyValueEmptiesTheKey) {
  // The line stays, so a later lookup gives an empty value and not a missing one.
  EXPECT_EQ(SetProfileValue("[S]\nK=1\n", "S", "K", ""), "[S]\nK=\n");
}

// Whatever the content, a value just set is the value found afterwards.
TEST(ProfileSet, SetValueIsFoundInRandomContent) {
  // Brackets, equals signs, line ends, quotes and the letters of S and K are frequent here, so
  // that short contents often form headers and keys, whole or broken. NUL and the three bytes of
  // the UTF-8 mark are included too.
  constexpr std::string_view kAlphabet = "[]=;\r\n \t\"'SsKkA\0\xEF\xBB\xBF"sv;
  testing_support::SeededBytes bytes(7);
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 39, so empty content is covered as well.
    std::string content(bytes.Next() % 40, '\0');
    for (char& c : content) c = kAlphabet[bytes.Next() % kAlphabet.size()];
    // The value has no blanks, quotes or NUL, which a lookup would trim, strip or stop at, so it
    // has to come back exactly as set.
    std::string updated = SetProfileValue(content, "S", "K", "value");
    ASSERT_EQ(FindProfileValue(updated, "S", "K"), "value") << "content: " << content;
  }
}

}  // namespace
