#include "text/desktop_exec.h"

#include <gtest/gtest.h>

#include "support/seeded_bytes.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

struct EntryCase {
  const char* name;
  std::string entry;
  std::optional<std::string> exec;
};

TEST(DesktopExec, TheExecKeyOfTheEntrysGroup) {
  const EntryCase cases[] = {
      {"plain", "[Desktop Entry]\nType=Application\nExec=tarvel %F --x\n", "tarvel %F --x"},
      {"CR LF lines, spaces around the equals sign", "[Desktop Entry]\r\nExec = tarvel %f\r\n", "tarvel %f"},
      {"escapes kept as written", "[Desktop Entry]\nExec=\"/opt/my app/tarvel\" a\\sb\n",
       "\"/opt/my app/tarvel\" a\\sb"},
      {"comments and blank lines passed over", "# Exec=no\n\n[Desktop Entry]\n# Exec=no\nExec=yes\n", "yes"},
      {"the first Exec of the group", "[Desktop Entry]\nExec=one\nExec=two\n", "one"},
      {"a localised key is another key", "[Desktop Entry]\nExec[de]=nein\nExec=yes\n", "yes"},
      {"an action's Exec is not the entry's", "[Desktop Action new]\nExec=action\n[Desktop Entry]\nName=x\n",
       std::nullopt},
      {"after the group, another group's key", "[Desktop Entry]\nName=x\n[Other]\nExec=other\n", std::nullopt},
      {"no Exec", "[Desktop Entry]\nName=x\n", std::nullopt},
      {"no group at all", "Exec=tarvel\n", std::nullopt},
      {"empty", "", std::nullopt},
      {"no end of line", "[Desktop Entry]\nExec=last", "last"},
  };
  for (const EntryCase& c : cases) EXPECT_EQ(text::DesktopEntryExec(c.entry), c.exec) << c.name;
}

struct SplitCase {
  const char* name;
  std::string exec;
  std::optional<std::vector<std::string>> words;
};

TEST(DesktopExec, SplitTable) {
  const SplitCase cases[] = {
      {"words at spaces", "tarvel %F  --x", Lines{"tarvel", "%F", "--x"}},
      {"a quoted path with a space", "\"/opt/my app/tarvel\" --x", Lines{"/opt/my app/tarvel", "--x"}},
      // In the file: "a \"b\" \$HOME \\\\ c": the string escape makes \\\\ a \\ first, which
      // the quoting rule makes one backslash.
      {"the quoting rule's escapes after the string's", "\"a \\\"b\\\" \\$HOME \\\\\\\\ c\"",
       Lines{"a \"b\" $HOME \\ c"}},
      {"\\s is a space, and separates", "a\\sb c", Lines{"a", "b", "c"}},
      {"\\s inside quotes stays in the word", "\"a\\sb\"", Lines{"a b"}},
      {"a quote left open", "tarvel \"open", std::nullopt},
      {"empty", "", Lines{}},
  };
  for (const SplitCase& c : cases) {
    const auto words = text::SplitExecLine(c.exec);
    ASSERT_EQ(words.has_value(), c.words.has_value()) << c.name;
    if (!words) continue;
    Lines texts;
    for (const text::ExecWord& word : *words) texts.push_back(word.text);
    EXPECT_EQ(texts, *c.words) << c.name;
  }
}

struct MatchCase {
  const char* name;
  std::string exec;
  Lines params;
  Lines expected;  // after the Exec line
};

TEST(DesktopExec, WhichParameterCameFromWhere) {
  const MatchCase cases[] = {
      {"%F given two names with spaces, and a word after it",
       "tarvel %F --x",
       {"tarvel", "/home/me/My Files/a b.txt", "/home/me/c d.txt", "--x"},
       {"Desktop entry Param 0: the program, from \"tarvel\"", "Desktop entry Param 1: from %F",
        "Desktop entry Param 2: from %F", "Desktop entry Param 3: from \"--x\" as written"}},
      {"%f given a name a shell-based launcher cut at its spaces",
       "tarvel %f",
       {"/usr/bin/tarvel", "/home/me/My", "Files/report", "2027.txt"},
       {"Desktop entry Param 0: the program, from \"tarvel\"",
        "Desktop entry Param 1: from %f; looks wrong: one file name arrived as 3 parameters (cut at its spaces?)",
        "Desktop entry Param 2: from %f, as part 2 of 3", "Desktop entry Param 3: from %f, as part 3 of 3"}},
      // A code left as it is stands for its own word, not for the next one's.
      {"%i left unexpanded, %c given nothing",
       "tarvel --opt=%u %i %c",
       {"tarvel", "--opt=%u", "%i"},
       {"Desktop entry Param 0: the program, from \"tarvel\"",
        "Desktop entry Param 1: from %u inside \"--opt=%u\"; looks wrong: the field code %u left unexpanded",
        "Desktop entry Param 2: from %i; looks wrong: the field code %i left unexpanded",
        "Desktop entry looks wrong: %u inside the word \"--opt=%u\": a launcher may leave it as it is, or cut a name at its spaces",
        "Desktop entry looks wrong: the word \"%c\" of the Exec line arrived as no parameter"}},
      {"%f left unexpanded beside %u",
       "tarvel %u %f",
       {"tarvel", "%f"},
       {"Desktop entry Param 0: the program, from \"tarvel\"",
        "Desktop entry Param 1: from %f; looks wrong: the field code %f left unexpanded",
        "Desktop entry looks wrong: more than one of %f %F %u %U: a launcher may take only the first"}},
      {"a field code left unexpanded",
       "tarvel %U",
       {"tarvel", "%U"},
       {"Desktop entry Param 0: the program, from \"tarvel\"",
        "Desktop entry Param 1: from %U; looks wrong: the field code %U left unexpanded"}},
      {"%% written on purpose is no field code left",
       "tarvel 100%% %%f",
       {"tarvel", "100%", "%f"},
       {"Desktop entry Param 0: the program, from \"tarvel\"", "Desktop entry Param 1: from \"100%%\" as written",
        "Desktop entry Param 2: from \"%%f\" as written"}},
      {"%f inside a word",
       "tarvel --open=%f",
       {"tarvel", "--open=/tmp/a"},
       {"Desktop entry Param 0: the program, from \"tarvel\"", "Desktop entry Param 1: from %f inside \"--open=%f\"",
        "Desktop entry looks wrong: %f inside the word \"--open=%f\": a launcher may leave it as it is, or cut a "
        "name at its spaces"}},
      {"%i as two parameters, %c and %k as one each",
       "tarvel %i %c %k",
       {"tarvel", "--icon", "tarvel", "Tarvel", "/usr/share/applications/tarvel.desktop"},
       {"Desktop entry Param 0: the program, from \"tarvel\"", "Desktop entry Param 1: from %i (--icon)",
        "Desktop entry Param 2: from %i (the icon)", "Desktop entry Param 3: from %c", "Desktop entry Param 4: from %k"}},
      {"no file: %f and %F give nothing", "tarvel %f", {"tarvel"}, {"Desktop entry Param 0: the program, from \"tarvel\""}},
      {"a parameter the line does not give, and a word that did not arrive",
       "tarvel --x %f",
       {"tarvel", "--y", "/tmp/a"},
       {"Desktop entry Param 0: the program, from \"tarvel\"", "Desktop entry Param 1: not from the Exec line",
        "Desktop entry Param 2: from %f", "Desktop entry looks wrong: the word \"--x\" of the Exec line arrived as no parameter"}},
      {"another program started",
       "sh -c \"tarvel %f\"",
       {"/usr/bin/tarvel", "/tmp/a"},
       {"Desktop entry Param 0: not the program \"sh\" of the Exec line", "Desktop entry Param 1: not from the Exec line",
        "Desktop entry looks wrong: %f inside the quoted word \"tarvel %f\": a launcher may leave it as it is, or cut a "
        "name at its spaces",
        "Desktop entry looks wrong: the word \"-c\" of the Exec line arrived as no parameter",
        "Desktop entry looks wrong: the word \"tarvel %f\" of the Exec line arrived as no parameter"}},
      {"a deprecated code and two file codes",
       "tarvel %d %f %U",
       {"tarvel", "/tmp/a"},
       {"Desktop entry Param 0: the program, from \"tarvel\"", "Desktop entry Param 1: from %f",
        "Desktop entry looks wrong: %d is deprecated: launchers give nothing for it",
        "Desktop entry looks wrong: more than one of %f %F %u %U: a launcher may take only the first"}},
      {"a quote left open", "tarvel \"%f", {"tarvel", "/tmp/a"},
       {"Desktop entry looks wrong: a quote is left open: the Exec line cannot be read"}},
      {"an empty Exec line", "", {"tarvel"}, {"Desktop entry looks wrong: the Exec line names no program"}},
  };
  for (const MatchCase& c : cases) {
    Lines expected{"Desktop entry Exec: " + c.exec};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(text::DesktopExecLines(c.exec, c.params), expected) << c.name;
  }
}

// However many parameters and words, the lines come at once: beyond what a launcher gives, they
// are counted, not matched.
TEST(DesktopExec, ManyParametersAreCountedNotMatched) {
  Lines params(100000, "x");
  const Lines lines = text::DesktopExecLines("tarvel %F", params);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Desktop entry Params: 100000 parameters, not matched with 2 words");
  // Under the bound, the longest reading is still found.
  Lines many(256, "/tmp/a");
  many[0] = "tarvel";
  const Lines matched = text::DesktopExecLines("tarvel %u %F --x", many);
  ASSERT_EQ(matched.size(), 1u + 256u + 2u);
  EXPECT_EQ(matched[2], "Desktop entry Param 1: from %u");
  EXPECT_EQ(matched[256], "Desktop entry Param 255: from %F");
}

// An entry of any bytes, and parameters made of the characters that mean something here:
// every line comes back whole, one for the Exec line and one for each parameter at most.
TEST(DesktopExec, AnyBytesGiveLinesNoCrash) {
  testing_support::SeededBytes random(31);
  const std::string alphabet = "%fFuUick \\\"`$-/ab\n\t\r";
  for (int round = 0; round < 2000; ++round) {
    std::string entry = "[Desktop Entry]\nExec=";
    for (uint32_t n = random.Next() % 40; n > 0; --n) entry += alphabet[random.Next() % alphabet.size()];
    entry += random.Bytes(random.Next() % 8);
    Lines params{"tarvel"};
    for (uint32_t n = random.Next() % 12; n > 0; --n) {
      std::string param;
      for (uint32_t k = random.Next() % 6; k > 0; --k) param += alphabet[random.Next() % alphabet.size()];
      params.push_back(param);
    }
    const std::optional<std::string> exec = text::DesktopEntryExec(entry);
    ASSERT_TRUE(exec.has_value()) << entry;
    const Lines lines = text::DesktopExecLines(*exec, params);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Desktop entry Exec: " + *exec);
    size_t param_lines = 0;
    for (const std::string& line : lines) {
      EXPECT_TRUE(line.starts_with("Desktop entry ")) << line;
      if (line.starts_with("Desktop entry Param ")) ++param_lines;
    }
    EXPECT_TRUE(param_lines == 0 || param_lines == params.size()) << *exec;
  }
}

}  // namespace
