/*
 * Pins down how a command line is split into tokens and how arguments are joined into one. Two
 * tables check each direction alone, and a last test sends arguments through both and expects them
 * back unchanged.
 */
#include "text/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using text::BuildCommandLine;
using text::SplitCommandLine;

namespace {

using Tokens = std::vector<std::string>;

struct SplitCase {
  const char* name;
  // A std::string, so that a case can hold a NUL byte by giving its length.
  std::string line;
  Tokens params;  // tokens after the program name
};

TEST(CommandLineSplit, FollowsTheQuotingRules) {
  // Quotes switch a stretch on and off and are dropped themselves: in ab"c d"e the space falls
  // inside a stretch, so the token is abc de.
  const SplitCase cases[] = {
      {"no parameters", "prog", {}},
      {"empty line", "", {}},
      {"plain words", "prog a b", {"a", "b"}},
      {"tabs separate like spaces", "prog\ta\t\tb", {"a", "b"}},
      {"control bytes separate", "prog a\x01\x1f" "b", {"a", "b"}},
      {"quoted program name with spaces", "\"C:\\my tools\\prog.exe\" first", {"first"}},
      {"quoted space keeps it", "prog \" \"", {" "}},
      {"lone empty pair is no parameter", "prog \"\" a", {"a"}},
      {"empty pairs swallowed before a token", "prog \"\"\"\"x", {"x"}},
      {"stretches alternate within a token", "prog ab\"c d\"e", {"abc de"}},
      {"unclosed quote runs to the end", "prog \"a b", {"a b"}},
      {"backslash is an ordinary byte", "prog a\\\"b c\"", {"a\\b c"}},
      {"single quote at the end gives an empty token and stops", "prog a \"", {"a"}},
      {"trailing separators add nothing", "prog a   ", {"a"}},
      {"utf-8 bytes pass through", "prog \xc3\xa9t\xc3\xa9 \"\xe2\x82\xac x\"", {"\xc3\xa9t\xc3\xa9", "\xe2\x82\xac x"}},
      {"a NUL ends the line", std::string("prog a\0b c", 10), {"a"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Tokens tokens = SplitCommandLine(c.line);
    // Even an empty line must give token zero; without it, begin() + 1 below would be undefined.
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(Tokens(tokens.begin() + 1, tokens.end()), c.params);
  }
}

TEST(CommandLineSplit, ProgramNameIsTokenZero) {
  EXPECT_EQ(SplitCommandLine("\"/opt/my tools/tarvel\" x"), (Tokens{"/opt/my tools/tarvel", "x"}));
}

struct BuildCase {
  const char* name;
  Tokens args;
  std::string line;
};

// A space counts among the bytes that need quotes, so b c is wrapped. Quotes inside an argument
// are not escaped: x"y stays bare.
TEST(CommandLineBuild, QuotesOnlyEmptyArgumentsAndThoseWithControlBytes) {
  const BuildCase cases[] = {
      {"plain", {"./tarvel", "a", "b c", ""}, "./tarvel a \"b c\" \"\""},
      {"program path with a space", {"/opt/my tools/tarvel", "x"}, "\"/opt/my tools/tarvel\" x"},
      {"tab and newline", {"p", "a\tb", "c\nd"}, "p \"a\tb\" \"c\nd\""},
      {"quotes stay as they are", {"p", "say \"hi\"", "x\"y"}, "p \"say \"hi\"\" x\"y"},
      {"DEL is a control byte", {"p", "a\x7f"}, "p \"a\x7f\""},
      {"bytes above 127 need no quotes", {"p", "\xc3\xa9\xff"}, "p \xc3\xa9\xff"},
      {"empty vector", {}, ""},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BuildCommandLine(c.args), c.line);
  }
}

// The limits in the name are needed: splitting drops quote characters, and an empty argument,
// built as "", is swallowed as an empty pair.
TEST(CommandLineBuild, SplitsBackToTheArgumentsWhenTheyHoldNoQuoteAndAreNotEmpty) {
  const Tokens samples[] = {
      {"tarvel"},
      {"./tarvel", "a", "b c"},
      {"/opt/my tools/tarvel", " lead", "trail ", "\ttab", "multi\nline", "x"},
      {"p", "\\", "a\\b", "\xc3\xa9 \xe2\x82\xac", "--flag=value with space"},
  };
  for (const Tokens& args : samples) {
    Tokens tokens = SplitCommandLine(BuildCommandLine(args));
    EXPECT_EQ(tokens, args);
  }
}

}  // namespace
