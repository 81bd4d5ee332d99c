/*
 * Checks the short summary of a report's changes section, and the window's menu bar with its keys.
 * Reports are written out as text, split by Lines and handed to GlanceAtChanges through Glance;
 * the result holds the index of the section's title line and the lines to show. The table covers
 * which differences are picked and where the section is found, and a test of its own covers the
 * cutting of long lines. The menu test compares the whole bar as one text, then asks which command
 * a key press gives.
 */
#include "view/changes_glance.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "view/window_menu.h"

using view::ChangesGlance;
using view::GlanceAtChanges;

namespace {

// A line feed at the end adds no empty line: "a\nb\n" gives two lines, so indexes match the lines
// of the report.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The callback hands out views into lines, which may be a temporary that is gone after the call,
// as in LongLinesAreCut. The glance must therefore hold text of its own.
std::optional<ChangesGlance> Glance(const std::vector<std::string>& lines) {
  return GlanceAtChanges(lines.size(), [&](size_t n) { return std::string_view(lines[n]); });
}

// Five lines long, so a section title put right after it has index 5, the number most cases
// expect.
const std::string kHead = "* Commandline: tarvel\n* Params:\nParam 0: /usr/bin/tarvel\n* Environment:\nHOME=/home/me\n";
const std::string kCompared = "Compared with: 20261215_061503_042_RUN.json, 2 min earlier, from bash on /dev/pts/1";

struct GlanceCase {
  const char* name;
  std::string report;
  std::optional<ChangesGlance> expected;
};

}  // namespace

TEST(ChangesGlance, Table) {
  // Seven differences in four groups: one, three, two and one. The first of each group makes four,
  // and the second of the next group that has one, +LANG=C, makes five. ~PATH and ~Parent are left
  // over, hence "and 2 more". The five are shown in the report's order, not in the order they were
  // picked.
  const std::string many =
      kHead + "* Changes:\n" + kCompared +
      "\nLegend: - gone, + new, ~ changed\nWhere and who:\n~Terminal: /dev/pts/1 -> none\nEnvironment:\n-DISPLAY=:0\n"
      "+LANG=C\n~PATH: without /usr/local/bin\nOther context:\n~Umask: 0022 -> 0027\n~Parent: /usr/bin/bash -> /usr/sbin/cron\n"
      "Standard input:\n~StdIn: 3 lines, 9 bytes -> empty\n* StdIn:\n";
  const GlanceCase cases[] = {
      // The first of each group, then the second of each, in the section's order.
      {"differences of every group first, then how many more", many,
       ChangesGlance{5,
                     {kCompared, "~Terminal: /dev/pts/1 -> none", "-DISPLAY=:0", "+LANG=C", "~Umask: 0022 -> 0027",
                      "~StdIn: 3 lines, 9 bytes -> empty", "and 2 more: View > Go to Changes (Ctrl+G)"}}},
      {"one group's differences in their order",
       kHead + "* Changes:\n" + kCompared + "\nLegend: - gone, + new, ~ changed\nEnvironment:\n-A=1\n-B=2\n+C=3\n"
               "~D: 4 -> 5\n~E: 6 -> 7\n~F: 8 -> 9\nStdIn: same\n",
       ChangesGlance{5, {kCompared, "-A=1", "-B=2", "+C=3", "~D: 4 -> 5", "~E: 6 -> 7",
                         "and 1 more: View > Go to Changes (Ctrl+G)"}}},
      {"no differences", kHead + "* Changes:\n" + kCompared + "\nNo differences\n* StdIn:\n",
       ChangesGlance{5, {kCompared, "No differences"}}},
      {"nothing to compare with: the line alone, skipped records left out",
       kHead + "* Changes:\nCompared with: none (no earlier launch record)\nSkipped: x_RUN.json (not a readable launch record)\n",
       ChangesGlance{5, {"Compared with: none (no earlier launch record)"}}},
      {"the same input, no group", kHead + "* Changes:\n" + kCompared + "\nLegend: - gone, + new, ~ changed\nEnvironment:\n"
                                   "~HOME: /a -> /b\nStdIn: same\n* StdIn:\nx\n",
       ChangesGlance{5, {kCompared, "~HOME: /a -> /b"}}},
      {"no section", kHead + "* Context:\nDirectory: /\n* StdIn:\n", std::nullopt},
      {"a title alone, with no comparison after it, is no section", kHead + "* Changes:\n* StdIn:\n", std::nullopt},
      // An environment entry may read like the title: the real section comes later.
      {"an entry like the title is passed over",
       "* Environment:\n* Changes:\nCompared with: fake\n* Changes:\n" + kCompared + "\nNo differences\n* StdIn:\n",
       ChangesGlance{3, {kCompared, "No differences"}}},
      // Standard input may hold anything after its title.
      {"the input's lines are not looked at",
       kHead + "* Changes:\n" + kCompared + "\nNo differences\n* StdIn:\n* Changes:\nCompared with: input\n",
       ChangesGlance{5, {kCompared, "No differences"}}},
      {"controls and stray bytes as the view shows them",
       kHead + "* Changes:\n" + kCompared + "\nLegend: - gone, + new, ~ changed\n+A=\x01\xff\n",
       ChangesGlance{5, {kCompared, "+A=\xe2\x90\x81\xef\xbf\xbd"}}},
  };
  // Turns a glance into one line of text, such as "5 | Compared with: ... | No differences", so
  // that a failed comparison prints both sides readably and a missing glance reads "none".
  auto shown = [](const std::optional<ChangesGlance>& glance) {
    if (!glance) return std::string("none");
    std::string text = std::to_string(glance->line);
    for (const std::string& line : glance->lines) text += " | " + line;
    return text;
  };
  for (const GlanceCase& c : cases) EXPECT_EQ(shown(Glance(Lines(c.report))), shown(c.expected)) << c.name;
}

// A long line is cut at a character's start, never inside a sequence, and says so.
TEST(ChangesGlance, LongLinesAreCut) {
  // The value runs at least 50 bytes past the limit, so the line has to be cut whatever the limit
  // is.
  std::string value;
  while (value.size() < view::kGlanceLineBytes + 50) value += "\xc3\xa9";  // é, two bytes each
  const auto glance = Glance({"* Changes:", kCompared, "~V: " + value});
  ASSERT_TRUE(glance);
  // lines[0] is the comparison line, so the only difference comes second.
  const std::string& cut = glance->lines[1];
  // The ellipsis takes three bytes in UTF-8. They are taken off before the length is checked, so
  // the limit holds for the kept text alone.
  EXPECT_EQ(cut.substr(cut.size() - 3), "\xe2\x80\xa6");
  const std::string kept = cut.substr(0, cut.size() - 3);
  EXPECT_LE(kept.size(), view::kGlanceLineBytes);
  EXPECT_EQ(kept, ("~V: " + value).substr(0, kept.size()));
  // "~V: " takes four bytes and each letter after it two. An odd remainder would mean that the cut
  // fell inside a letter.
  EXPECT_EQ((kept.size() - 4) % 2, 0u);
}

TEST(WindowMenu, BarAndKeys) {
  std::string shown;
  // Every title, label and key goes into one text, one menu to a line, so a changed order or a
  // missing item fails as plainly as a changed key.
  for (const view::WindowMenu& menu : view::InsightMenuBar()) {
    shown += std::string(menu.title) + ":";
    for (const view::WindowMenuItem& item : menu.items) shown += " " + std::string(item.label) + "=" + std::string(item.keys);
    shown += "\n";
  }
  EXPECT_EQ(shown,
            "&File: &Save As...=Ctrl+S Copy as co&mmand=Ctrl+Shift+C E&xit=Alt+X\n"
            "&Edit: &Copy=Ctrl+C Select &All=Ctrl+A &Find...=Ctrl+F &Back to the report=Ctrl+R\n"
            "&View: &Journal=Ctrl+J Go to &Changes=Ctrl+G\n");
  using view::WindowCommand;
  struct KeyCase {
    TFormKey key;
    TKeyModifiers modifiers;
    std::optional<WindowCommand> expected;
  };
  // Modifiers must match exactly: Ctrl+R gives a command, while R alone or Ctrl+Shift+R gives
  // none. A key can stand in the menu and still give nothing here, as Ctrl+S does.
  const KeyCase keys[] = {
      {TFormKey::R, {.Control = true}, WindowCommand::kBackToReport},
      {TFormKey::G, {.Control = true}, WindowCommand::kGoToChanges},
      {TFormKey::J, {.Control = true}, WindowCommand::kJournal},
      {TFormKey::R, {}, std::nullopt},
      {TFormKey::R, {.Control = true, .Shift = true}, std::nullopt},
      {TFormKey::J, {.Control = true, .Alt = true}, std::nullopt},
      {TFormKey::S, {.Control = true}, std::nullopt},  // the form's own: Save as
  };
  for (const KeyCase& c : keys) EXPECT_EQ(view::InsightKeyCommand(c.key, c.modifiers), c.expected);
}
