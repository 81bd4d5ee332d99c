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

}  // namespace
