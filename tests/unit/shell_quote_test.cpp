#include "text/shell_quote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct QuoteCase {
  const char* name;
  std::string word;
  std::string quoted;
};

TEST(ShellQuote, QuotesWhatAShellWouldRead) {
  const QuoteCase cases[] = {
      {"plain word stays", "a-b_c.d/e:f,g@h%i+j", "a-b_c.d/e:f,g@h%i+j"},
      {"empty word", "", "''"},
      {"space", "a b", "'a b'"},
      {"single quote", "it's", "'it'\\''s'"},
      {"only a quote", "'", "''\\'''"},
      {"dollar, backquote, backslash, double quote", "$HOME`x`\\\"", "'$HOME`x`\\\"'"},
      {"glob and tilde", "~*?[", "'~*?['"},
      {"newline", "a\nb", "'a\nb'"},
      {"bytes that are not text", "\xff\xfe", "'\xff\xfe'"},
      {"leading dash", "-n", "-n"},
      {"equals sign", "A=1", "'A=1'"},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::QuotePosixShellWord(c.word), c.quoted);
  }
}

TEST(ShellQuote, PosixCommandRepeatsDirectoryEnvironmentAndArguments) {
  EXPECT_EQ(text::PosixShellCommand("/tmp/a b", {"A=1", "B=", "=odd", "noequals", "C=x=y"}, {"/opt/t/tarvel", "p q"}),
            "cd -- '/tmp/a b' && env -i -- 'A=1' 'B=' 'C=x=y' /opt/t/tarvel 'p q'");
  EXPECT_EQ(text::PosixShellCommand("", {}, {"/t"}), "env -i -- /t");
}

TEST(ShellQuote, CmdCommandEscapesSpecialCharactersOutsideQuotes) {
  const QuoteCase cases[] = {
      {"plain", "t.exe a", "cd /d \"C:\\w\" && t.exe a"},
      {"operators escaped", "t.exe a&b|c<d>e^f(g)", "cd /d \"C:\\w\" && t.exe a^&b^|c^<d^>e^^f^(g^)"},
      {"quoted operators kept", "t.exe \"a&b\" c&d", "cd /d \"C:\\w\" && t.exe \"a&b\" c^&d"},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::CmdCommand("C:\\w", c.word), c.quoted);
  }
  EXPECT_EQ(text::CmdCommand("", "t.exe"), "t.exe");
}

}  // namespace
