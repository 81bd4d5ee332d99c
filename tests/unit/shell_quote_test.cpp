#include "text/shell_quote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The cmd test uses this too; there word is a whole command line and quoted the whole command
// expected.
struct QuoteCase {
  const char* name;
  std::string word;
  std::string quoted;
};

// Nothing can be escaped inside single quotes, so a quote in the word closes them, stands behind a
// backslash and opens them again: it's becomes 'it'\''s'. A=1 is quoted because a shell could read
// it as an assignment.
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
  // && keeps the program from running in the wrong directory when cd fails, and env -i starts from
  // an empty environment. B= keeps its empty value, and C=x=y is split at its first equals sign
  // only.
  EXPECT_EQ(text::PosixShellCommand("/tmp/a b", {"A=1", "B=", "C=x=y"}, {"/opt/t/tarvel", "p q"}),
            "cd -- '/tmp/a b' && env -i -- 'A=1' 'B=' 'C=x=y' /opt/t/tarvel 'p q'");
  EXPECT_EQ(text::PosixShellCommand("", {}, {"/t"}), "env -i -- /t");
}

// What env can't carry is left out and said at the line's end, in a comment no value can end.
TEST(ShellQuote, PosixCommandSaysWhatEnvCannotRepeat) {
  // A shell comment ends at the line break, whatever quotes it holds, so a name containing one is
  // described in general words and not shown. In the last case A=2 is the second A and =x the one
  // entry without a name.
  const struct {
    const char* name;
    std::vector<std::string> environment;
    std::string started_as;
    std::string expected;
  } cases[] = {
      {"a name given again keeps its first value, which the program reads",
       {"A=1", "B=2", "A=3"}, "", "env -i -- 'A=1' 'B=2' /t  # env can't repeat: a second A"},
      {"entries without a name", {"=odd", "noequals", "C=1"}, "", "env -i -- 'C=1' /t  # env can't repeat: 2 entries without a name"},
      {"a name that could end the comment is not shown",
       {"X\nrm -rf ~=1", "X\nrm -rf ~=2"}, "", "env -i -- 'X\nrm -rf ~=1' /t  # env can't repeat: a name given again"},
      {"the name it was started as", {}, "tarvel", "env -i -- /t  # env can't repeat: the name it was started as, tarvel"},
      {"a started-as name that could end the comment", {}, "x\ny", "env -i -- /t  # env can't repeat: the name it was started as"},
      {"all at once", {"A=1", "A=2", "=x"}, "it's",
       "env -i -- 'A=1' /t  # env can't repeat: a second A, 1 entry without a name, the name it was started as, 'it'\\''s'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::PosixShellCommand("", c.environment, {"/t"}, c.started_as), c.expected);
  }
}

// A caret goes before an operator or percent sign only outside double quotes; inside them it would
// be an ordinary character. So "a&b" c&d becomes "a&b" c^&d.
TEST(ShellQuote, CmdCommandEscapesSpecialCharactersOutsideQuotes) {
  const QuoteCase cases[] = {
      {"plain", "t.exe a", "cd /d \"C:\\w\" && t.exe a"},
      {"operators escaped", "t.exe a&b|c<d>e^f(g)", "cd /d \"C:\\w\" && t.exe a^&b^|c^<d^>e^^f^(g^)"},
      {"quoted operators kept", "t.exe \"a&b\" c&d", "cd /d \"C:\\w\" && t.exe \"a&b\" c^&d"},
      {"percent signs escaped", "t.exe 100%PATH% %OS%", "cd /d \"C:\\w\" && t.exe 100^%PATH^% ^%OS^%"},
      {"quoted percent signs kept", "t.exe \"%OS%\" %", "cd /d \"C:\\w\" && t.exe \"%OS%\" ^%"},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::CmdCommand("C:\\w", c.word), c.quoted);
  }
  EXPECT_EQ(text::CmdCommand("", "t.exe"), "t.exe");
}

// A line break pasted into cmd runs what follows it: such a launch is only named, never copied.
TEST(ShellQuote, CmdCommandWithALineBreakRunsNothing) {
  const struct {
    const char* name;
    std::string line;
  } cases[] = {
      {"LF", "t.exe a\ncalc.exe"},
      {"CR LF", "t.exe a\r\ncalc.exe"},
      {"lone CR", "t.exe a\rcalc.exe"},
      {"inside quotes", "t.exe \"a\ncalc.exe\""},
      {"at the end", "t.exe\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string copied = text::CmdCommand("C:\\w", c.line);
    EXPECT_EQ(copied, text::kCmdCannotRepeat);
    EXPECT_EQ(copied.find_first_of("\r\n"), std::string::npos);
    // cmd ignores the rest of a line that begins with rem, so pasting the text starts nothing.
    EXPECT_EQ(copied.rfind("rem ", 0), 0u);
  }
  // A line break in the directory counts as much as one in the command line.
  EXPECT_EQ(text::CmdCommand("C:\\a\nb", "t.exe"), text::kCmdCannotRepeat);
}

// Pasted into cmd, the copy starts the program that was launched: by the line's own program
// name where cmd finds that program by it, else by its full path, the name said in a rem.
TEST(ShellQuote, CmdCommandStartsTheLaunchedProgram) {
  struct Case {
    const char* name;
    std::string line;
    bool word_finds_program;
    std::string copied;
  };
  const Case cases[] = {
      {"a name cmd finds", "tarvel a \"b c\"", true, "tarvel a \"b c\""},
      {"a name cmd does not find", "tarvel a", false, "\"C:\\p q\\tarvel.exe\" a & rem started as tarvel"},
      {"another program's name", "other.exe a \"b c\"", false,
       "\"C:\\p q\\tarvel.exe\" a \"b c\" & rem started as other.exe"},
      {"a quoted name", "\"C:\\x y\\t.exe\" a&b", false, "\"C:\\p q\\tarvel.exe\" a^&b & rem started as \"C:\\x y\\t.exe\""},
      {"no arguments", "tarvel", false, "\"C:\\p q\\tarvel.exe\" & rem started as tarvel"},
      {"a tab after the name", "t.exe\ta", false, "\"C:\\p q\\tarvel.exe\"\ta & rem started as t.exe"},
      {"an empty line", "", false, "\"C:\\p q\\tarvel.exe\" & rem started as "},
      // A rem there would be read into the last argument.
      {"a quote left open", "t.exe \"a b", false, "\"C:\\p q\\tarvel.exe\" \"a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::CmdCommand("", c.line, "C:\\p q\\tarvel.exe", c.word_finds_program), c.copied);
  }
}

// CreateProcess starts "C:\p\tarvel.exe"x as that program with x after it; cmd reads the
// whole as one name that names nothing: such a launch is only named, as a line break is.
TEST(ShellQuote, CmdCommandWithAQuotedNameRunningOnRunsNothing) {
  for (const std::string line : {"\"C:\\p\\tarvel.exe\"x", "\"t.exe\"\"a\" b", "\"t\"-a"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(text::CmdCommand("C:\\w", line, "C:\\p\\tarvel.exe", true), text::kCmdCannotRepeatJoinedName);
    EXPECT_EQ(text::CmdCommand("C:\\w", line, "C:\\p\\tarvel.exe", false), text::kCmdCannotRepeatJoinedName);
  }
  EXPECT_EQ(text::CmdCommand("", "\"t.exe\" a", "C:\\t.exe", true), "\"t.exe\" a");
  EXPECT_EQ(text::CmdCommand("", "\"unclosed a b", "C:\\t.exe", true), "\"unclosed a b");
}

}  // namespace
