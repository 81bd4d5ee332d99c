/*
 * Checks the wording of the hand-on status lines and how view::FitStatusLine and
 * view::FitBesideNote shorten them when room runs out. The tables pin exact results at chosen
 * widths; the sweeps try a range of widths and check only that the state survives and the result
 * fits. The fitting functions measure text through the callback they are given, so with Characters
 * one unit of width is one character and the expected strings can be counted by hand. The sample
 * lines are constants shared by the tests.
 */
#include "view/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/utf8_sequence.h"
#include "view/window_menu.h"

namespace {

// One pixel a character, as a monospaced font with one-pixel letters would draw it.
int Characters(std::string_view utf8) {
  int count = 0;
  // Steps from the first byte of one character to the first byte of the next, so the three-byte
  // ellipsis counts as 1, not 3.
  for (size_t at = 0; at < utf8.size(); at = text::NextCharacter(utf8, at)) ++count;
  return count;
}

// Must stay above the lines built from it: objects at namespace scope are initialised from top to
// bottom within a file.
const std::string kPath = "/home/me/projects/build/tools/bin/compiler-wrapper";  // 50 characters
const std::string kRunning = view::HandOnStatus(kPath, 4242, view::kHandOnRunning);
// The first number is the signal, the second the exit code: (0, 3) gives "ended with exit code 3",
// (9, 0) gives "ended by signal 9".
const std::string kEnded = view::HandOnStatus(kPath, 4242, view::HandOnEnded(0, 3));
const std::string kKilled = view::HandOnStatus(kPath, 4242, view::HandOnEnded(9, 0));

struct FitCase {
  const char* name;
  std::string line;
  int width;
  std::string expected;
};

TEST(StatusLine, TheWordsOfAHandOn) {
  EXPECT_EQ(kRunning, "Handed on to " + kPath + " (pid 4242) \u2014 running");
  EXPECT_EQ(kEnded, "Handed on to " + kPath + " (pid 4242) \u2014 ended with exit code 3");
  EXPECT_EQ(kKilled, "Handed on to " + kPath + " (pid 4242) \u2014 ended by signal 9");
}

TEST(StatusLine, FitTable) {
  // Opening words 13, path 50, pid 11, dash with its spaces 3 and ending 22 make 99.
  const int whole = Characters(kEnded);  // 99
  // At 58 the pid, dash and ending take 36 and the opening words 13, which would leave the path 9,
  // under its ten. So the opening words go and the path gets 22: 10 characters, the ellipsis and
  // 11 more. At 19 the dash and "exit code 3" take 14 and the path gets 5; at 18 only three
  // characters would stand beside the ellipsis, so the path goes too.
  const FitCase cases[] = {
      {"fits: as it is", kEnded, whole, kEnded},
      {"wider room: as it is", kEnded, 1000, kEnded},
      {"one short: the path loses its middle, 2 characters for the ellipsis", kEnded, whole - 1,
       "Handed on to /home/me/projects/build/\u2026ols/bin/compiler-wrapper (pid 4242) \u2014 ended with exit code 3"},
      {"the opening words go before the path falls under ten characters", kEnded, 58,
       "/home/me/p\u2026ler-wrapper (pid 4242) \u2014 ended with exit code 3"},
      {"then the pid", kEnded, 40, "/home/m\u2026wrapper \u2014 ended with exit code 3"},
      {"then the words around the exit code", kEnded, 24, "/hom\u2026apper \u2014 exit code 3"},
      {"a few characters of the path at the least", kEnded, 19, "/h\u2026er \u2014 exit code 3"},
      {"fewer than four: the state alone, the exit code whole", kEnded, 18, "exit code 3"},
      {"narrower still: the leanest form, cut by the edge as before", kEnded, 5, "exit code 3"},
      {"a signal kept", kKilled, 12, "signal 9"},
      {"running kept", kRunning, 20, "/hom\u2026apper \u2014 running"},
      {"a refusal keeps its reason",
       "cannot hand on to /opt/some/long/folder/missing-program: No such file or directory", 60,
       "cannot hand on to /opt/so\u2026program: No such file or directory"},
      {"a refusal whose path would keep too little loses it",
       "cannot hand on to /opt/x/missing: No such file or directory", 50, "cannot hand on: No such file or directory"},
      {"a refusal narrower than its reason: the leanest form",
       "cannot hand on to /opt/x/missing: No such file or directory", 10, "cannot hand on: No such file or directory"},
      {"another line is left as it is", "Reading standard input: 1200 lines", 10,
       "Reading standard input: 1200 lines"},
      {"a line that only looks like a hand-on is left as it is", "Handed on to nothing \u2014 running", 5,
       "Handed on to nothing \u2014 running"},
      {"a path holding the line's own words: the last ones are the line's",
       view::HandOnStatus("/x (pid 1) \u2014 y/a-longer-name", 7, view::kHandOnRunning), 30,
       "/x (p\u2026r-name (pid 7) \u2014 running"},
      {"a path of many-byte characters is cut between characters",
       view::HandOnStatus("/\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4/\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac/\U0001F600\U0001F600",
                          1, view::kHandOnRunning),
       22, "/\u00e4\u00e4\u00e4\u00e4\u2026\u20ac\u20ac\u20ac/\U0001F600\U0001F600 \u2014 running"},
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(view::FitStatusLine(c.line, c.width, Characters), c.expected) << c.name;
  }
}

// At every width the state and exit code stay whole, and what is shown fits unless even the
// leanest form does not.
TEST(StatusLine, EveryWidthKeepsTheState) {
  for (const std::string& line : {kRunning, kEnded, kKilled}) {
    // The 4 skips the dash's three UTF-8 bytes and the space after it, leaving the state's own
    // words. rfind takes the last dash, since a path may hold one as well.
    const std::string brief = line.substr(line.rfind("\u2014 ") + 4).starts_with("ended with ")
                                  ? "exit code 3"
                                  : line.ends_with("signal 9") ? "signal 9" : "running";
    // Starts at no room at all and ends 2 past the full length, so both the leanest form and the
    // uncut line are met.
    for (int width = 0; width <= Characters(line) + 2; ++width) {
      const std::string fitted = view::FitStatusLine(line, width, Characters);
      ASSERT_TRUE(fitted.ends_with(brief)) << width << ": " << fitted;
      ASSERT_TRUE(Characters(fitted) <= width || fitted == brief) << width << ": " << fitted;
    }
  }
}

// A measure that is not one pixel a character (a wide ellipsis, wide capitals) still gives a
// line that fits.
TEST(StatusLine, AnUnevenFontStillFits) {
  auto uneven = [](std::string_view utf8) {
    int width = 0;
    for (size_t at = 0; at < utf8.size(); at = text::NextCharacter(utf8, at)) {
      const unsigned char c = static_cast<unsigned char>(utf8[at]);
      // The index stands on a character's first byte, so a many-byte character is charged 9 once,
      // however many bytes it has.
      width += c >= 0x80 ? 9 : (c >= 'A' && c <= 'Z') ? 8 : c == ' ' ? 3 : 6;
    }
    return width;
  };
  // kEnded measures 566 in this font, and steps of 7 from 110 end at 565, one pixel short of it.
  // The leanest form, "exit code 3", measures 60, so at these widths a line that is too wide has
  // no excuse.
  for (int width = 110; width < uneven(kEnded); width += 7) {
    const std::string fitted = view::FitStatusLine(kEnded, width, uneven);
    EXPECT_LE(uneven(fitted), width) << fitted;
    EXPECT_TRUE(fitted.ends_with("exit code 3")) << fitted;
  }
}

// The width is the room for line, gap and note together; an empty note means that none may be
// shown.
struct BesideCase {
  const char* name;
  std::string line;
  int width;
  std::string_view note;
  std::string expected;
};

// The note at the bar's end gives way, form by form, before the line's state would.
TEST(StatusLine, BesideTheNoteTable) {
  const std::string_view whole = view::kEditedNote;  // 43 characters
  const std::string reading = "Reading standard input: 1200 lines";  // 34
  // In the "one less" row the room without the gap is 11 + 43 - 1 = 53. "Edited (Ctrl+R)" takes 15
  // of it, and the line is fitted anew to the 38 left, so it shows more than it did beside the
  // whole note.
  const BesideCase cases[] = {
      {"no line: the note whole, however narrow", "", 10, whole, ""},
      {"both fit: as they are", kEnded, 99 + view::kNoteGap + 43, whole, kEnded},
      {"the line gives way first, as beside Exit alone", kEnded, 58 + view::kNoteGap + 43, whole,
       "/home/me/p\u2026ler-wrapper (pid 4242) \u2014 ended with exit code 3"},
      {"the whole note while the state has room", kEnded, 11 + view::kNoteGap + 43, whole, "exit code 3"},
      {"one less: the short note, the line in the room it leaves", kEnded, 11 + view::kNoteGap + 43 - 1, "Edited (Ctrl+R)",
       "/home/\u2026rapper \u2014 ended with exit code 3"},
      {"then the word alone", kEnded, 11 + view::kNoteGap + 6, "Edited", "exit code 3"},
      {"then no note: the line has the room", kEnded, 24, "", "/hom\u2026apper \u2014 exit code 3"},
      {"running, at the least room with the word", kRunning, 7 + view::kNoteGap + 6, "Edited", "running"},
      {"another line is kept whole beside a short note", reading, 34 + view::kNoteGap + 6, "Edited", reading},
      {"another line too wide for any note", reading, 40, "", reading},
  };
  for (const BesideCase& c : cases) {
    const view::LineBesideNote fitted = view::FitBesideNote(c.line, c.width, Characters);
    EXPECT_EQ(fitted.note, c.note) << c.name;
    EXPECT_EQ(fitted.line, c.expected) << c.name;
  }
}

// At every width the state stays whole, and a note shown never reaches over the line.
TEST(StatusLine, TheNoteNeverHidesTheState) {
  for (const std::string& line : {kRunning, kEnded, kKilled}) {
    // Nothing fits in width 0, so this yields the leanest form, the part that has to survive at
    // every width.
    const std::string brief = view::FitStatusLine(line, 0, Characters);
    for (int width = 0; width <= Characters(line) + 60; ++width) {
      const view::LineBesideNote fitted = view::FitBesideNote(line, width, Characters);
      ASSERT_TRUE(fitted.line.ends_with(brief)) << width << ": " << fitted.line;
      // With no note the leanest form may be wider than the bar, so the sum is checked only when a
      // note is shown.
      if (fitted.note.empty()) continue;
      ASSERT_LE(Characters(fitted.line) + view::kNoteGap + Characters(fitted.note), width) << width;
    }
  }
}

}  // namespace
