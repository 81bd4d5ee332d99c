#include "text/windows_splits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/command_line.h"

namespace {

using Args = std::vector<std::string>;

struct SplitCase {
  const char* name;
  std::string line;
  Args c_runtime;  // the whole argv, argument 0 included
  Args shell;
  Args ours;  // our own parameters (after the program name), for the difference
};

// Lines where a launcher's quoting goes wrong: each row says what the three readers make of it.
TEST(WindowsSplits, CutsRawLinesAsEachReaderDoes) {
  const SplitCase cases[] = {
      {"plain words agree", "prog a  b\tc", {"prog", "a", "b", "c"}, {"prog", "a", "b", "c"}, {"a", "b", "c"}},
      {"quoted program path", "\"C:\\Program Files\\t.exe\" a", {"C:\\Program Files\\t.exe", "a"},
       {"C:\\Program Files\\t.exe", "a"}, {"a"}},
      {"escaped quote", "prog a\\\"b", {"prog", "a\"b"}, {"prog", "a\"b"}, {"a\\b"}},
      {"backslashes not before a quote are literal", "prog a\\\\b", {"prog", "a\\\\b"}, {"prog", "a\\\\b"},
       {"a\\\\b"}},
      {"even backslashes before a quote halve", "prog \\\\\"a b\\\\\"", {"prog", "\\a b\\"}, {"prog", "\\a b\\"},
       {"\\\\a b\\\\"}},
      {"quoted path ending in a backslash", "prog \"a\\\\\" b", {"prog", "a\\", "b"}, {"prog", "a\\", "b"},
       {"a\\\\", "b"}},
      {"doubled quote inside quotes", "prog \"a\"\"b c\"", {"prog", "a\"b c"}, {"prog", "a\"b", "c"}, {"ab c"}},
      {"four quotes", "prog \"\"\"\"", {"prog", "\""}, {"prog", "\""}, {}},
      {"empty quoted argument", "prog \"\" a", {"prog", "", "a"}, {"prog", "", "a"}, {"a"}},
      {"quotes inside a word", "prog a\"b\"c", {"prog", "abc"}, {"prog", "abc"}, {"abc"}},
      {"unclosed quote", "prog \"a b", {"prog", "a b"}, {"prog", "a b"}, {"a b"}},
      {"program name runs past its closing quote", "\"prog\"x a", {"progx", "a"}, {"prog", "x", "a"}, {"a"}},
      {"leading blank gives an empty program name", " a", {"", "a"}, {"", "a"}, {}},
      {"empty line", "", {""}, {""}, {}},
      {"a NUL ends the line", std::string("prog a\0b", 8), {"prog", "a"}, {"prog", "a"}, {"a"}},
      // Only a space or a tab ends a program name, as the documentation of both splits says (and
      // Wine does); some Windows versions' shell was seen to end it at a line break too.
      {"a CR after the program name", "prog\ra", {"prog\ra"}, {"prog\ra"}, {"a"}},
      {"an LF after the program name", "prog\na b", {"prog\na", "b"}, {"prog\na", "b"}, {"a", "b"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::SplitLikeCRuntime(c.line), c.c_runtime);
    EXPECT_EQ(text::SplitLikeShell(c.line), c.shell);
    Args ours = text::SplitCommandLine(c.line);
    if (!ours.empty()) ours.erase(ours.begin());
    EXPECT_EQ(ours, c.ours);
  }
}

// Code page 932 (Shift-JIS): 0x81-0x9F and 0xE0-0xFC begin a double-byte character.
bool ShiftJisLead(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

struct DoubleByteCase {
  const char* name;
  std::string line;  // code page 932 bytes
  Args double_byte;  // the C run-time in code page 932
  Args single_byte;  // the same bytes in a single-byte code page
};

// 表 is 0x95 0x5C, ソ 0x83 0x5C: the run-time reads such a character whole, so its second byte
// is no backslash; a quote or blank after a lead byte is a second byte just the same.
TEST(WindowsSplits, CRuntimeReadsADoubleByteCharacterWhole) {
  const DoubleByteCase cases[] = {
      {"trail byte 0x5C before a closing quote", "prog \"a\x95\x5C\" b\"", {"prog", "a\x95\x5C", "b"},
       {"prog", "a\x95\" b"}},
      {"trail byte 0x5C before an escaped quote", "prog \x83\x5C\\\"x", {"prog", "\x83\x5C\"x"}, {"prog", "\x83\\x"}},
      {"trail byte 0x5C ending a quoted path", "prog \"C:\\\x95\x5C\" next", {"prog", "C:\\\x95\x5C", "next"},
       {"prog", "C:\\\x95\" next"}},
      {"a quote as trail byte", "prog \"\x81\"\" x", {"prog", "\x81\"", "x"}, {"prog", "\x81\" x"}},
      {"a blank as trail byte", "prog a\x81 b", {"prog", "a\x81 b"}, {"prog", "a\x81", "b"}},
      {"argument 0 with a blank as trail byte", "pr\x81 og a", {"pr\x81 og", "a"}, {"pr\x81", "og", "a"}},
      {"argument 0 with a quote as trail byte", "\"pr\x81\" a\" b", {"pr\x81\" a", "b"}, {"pr\x81", "a b"}},
      {"a lead byte at the end", "prog a\x95", {"prog", "a\x95"}, {"prog", "a\x95"}},
  };
  for (const DoubleByteCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::SplitLikeCRuntime(c.line, ShiftJisLead), c.double_byte);
    EXPECT_EQ(text::SplitLikeCRuntime(c.line), c.single_byte);
  }
  // The shell's function reads the line in UTF-16: in UTF-8, 表 holds no backslash at all.
  EXPECT_EQ(text::SplitLikeShell("prog \"a\xe8\xa1\xa8\" b\""), (Args{"prog", "a\xe8\xa1\xa8", "b"}));
}

}  // namespace
