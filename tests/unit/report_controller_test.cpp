#include "view/report_controller.h"
#include "view/view_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using view::Key;
using view::Pos;
using view::ReportController;

namespace {

// A fixed-width stand-in for a toolkit: every unit kChar pixels wide, rows cut every so many
// units, anywhere.
constexpr int kChar = 10;
constexpr int kRowHeight = 20;
constexpr int kWidth = 2 * view::kMargin + 10 * kChar;  // ten units a row
constexpr int kHeight = 5 * kRowHeight;                  // five rows on screen

struct FakeSegment : view::SegmentLayout {
  int units = 0;
  int per_row = 0;

  size_t Rows() const override { return static_cast<size_t>(std::max(1, (units + per_row - 1) / per_row)); }
  size_t RowOfUnit(int unit) const override { return std::min(static_cast<size_t>(unit / per_row), Rows() - 1); }
  int RowStart(size_t row) const override { return static_cast<int>(row) * per_row; }
  int RowEnd(size_t row) const override { return std::min(units, RowStart(row) + per_row); }
  double XOfUnit(size_t row, int unit) const override { return (unit - RowStart(row)) * kChar; }
  int UnitAt(size_t row, double x) const override {
    const int nearest = static_cast<int>((x + kChar / 2.0) / kChar);
    return RowStart(row) + std::clamp(nearest, 0, RowEnd(row) - RowStart(row));
  }
};

// What a widget would do, written down.
struct FakeHost : view::ViewHost {
  const ReportController* controller = nullptr;
  std::string clipboard;
  bool indexing = false;
  bool drag_timer = false;
  long long scroll_last = -1;
  long long scroll_value = -1;
  int scroll_page = -1;
  int offers = 0;
  int edits = 0;
  std::string log;  // find and save, in order: "open", "close", "found", "none", "save"

  std::unique_ptr<view::SegmentLayout> LayOut(std::u16string text, bool wrap, int width) override {
    auto s = std::make_unique<FakeSegment>();
    s->units = static_cast<int>(text.size());
    s->per_row = wrap ? std::max(1, width / kChar) : std::max(1, s->units);
    return s;
  }
  void Repaint() override {}
  void SetScrollBar(long long last, long long value, int page) override {
    scroll_last = last;
    scroll_value = value;
    scroll_page = page;
  }
  void Indexing(bool on) override { indexing = on; }
  void DragTimer(bool on) override { drag_timer = on; }
  void CopySelection() override {
    clipboard.clear();
    controller->Model().AppendSelected(clipboard);
  }
  std::string ClipboardText() override { return clipboard; }
  bool ClipboardHasText() override { return !clipboard.empty(); }
  void OfferSelection() override { ++offers; }
  void CursorMoved() override {}
  void TextEdited() override { ++edits; }
  void ShowFind(bool open) override { Log(open ? "open" : "close"); }
  void FindEnded(bool found) override { Log(found ? "found" : "none"); }
  void SaveAs() override { Log("save"); }
  bool CommandOffered() const override { return command_offered; }
  void CopyCommand() override { Log("command"); }
  bool command_offered = false;
  void EditsShown(bool shown) override { shown_log += shown ? "edited " : "report "; }
  std::string shown_log;  // each time the text shown became other than the report, or it again
  void Log(const char* what) { log += (log.empty() ? "" : " ") + std::string(what); }
};

struct Fixture {
  explicit Fixture(std::string text) : controller(host) {
    host.controller = &controller;
    auto bytes = std::make_shared<const std::string>(std::move(text));
    controller.SetReport(bytes, *bytes);
    controller.SetMetrics(kWidth, kHeight, kRowHeight, kChar);
  }
  std::string Text() const { return controller.Model().ShownLines(0, controller.Model().LineCount()); }

  FakeHost host;
  ReportController controller;
};

// x and y of "name:x,y".
std::pair<int, int> PointOf(const std::string& token) {
  const size_t colon = token.find(':');
  const size_t comma = token.find(',', colon);
  return {std::stoi(token.substr(colon + 1, comma - colon - 1)), std::stoi(token.substr(comma + 1))};
}

// Plays events, separated by spaces: keys (Left, S-Down for Shift, C-End for Ctrl, CS-End for
// both; Shift alone is a key the view does nothing with), "type:text", "clip:text" (the clipboard
// before), mouse "click:x,y" (press and release), "S-click:x,y", "down:x,y", "move:x,y", "up",
// "double:x,y", and "wheel:delta,lines"; "find:text" types text into the find field, every find
// running to its end. Find is Ctrl+F, Save Ctrl+S; an Esc the view leaves
// alone is logged as "passed".
void Play(Fixture& f, const std::string& events) {
  static const std::pair<const char*, Key> kKeys[] = {
      {"Left", Key::kLeft},   {"Right", Key::kRight},   {"Up", Key::kUp},     {"Down", Key::kDown},
      {"PgUp", Key::kPageUp}, {"PgDn", Key::kPageDown}, {"Home", Key::kHome}, {"End", Key::kEnd},
      {"Bksp", Key::kBackspace}, {"Del", Key::kDelete}, {"Enter", Key::kEnter}, {"SelAll", Key::kSelectAll},
      {"Copy", Key::kCopy},   {"Paste", Key::kPaste},   {"Cut", Key::kCut},   {"Shift", Key::kOther},
      {"Find", Key::kFind},   {"F3", Key::kFindNext},   {"Save", Key::kSave}, {"Esc", Key::kEscape},
  };
  std::istringstream in(events);
  std::string token;
  while (in >> token) {
    ReportController& c = f.controller;
    if (token.rfind("type:", 0) == 0) {
      c.Type(token.substr(5));
    } else if (token.rfind("clip:", 0) == 0) {
      f.host.clipboard = token.substr(5);
    } else if (token.rfind("click:", 0) == 0 || token.rfind("S-click:", 0) == 0) {
      const auto [x, y] = PointOf(token);
      c.MouseDown(x, y, token[0] == 'S');
      c.MouseUp();
    } else if (token.rfind("down:", 0) == 0) {
      c.MouseDown(PointOf(token).first, PointOf(token).second, false);
    } else if (token.rfind("move:", 0) == 0) {
      c.MouseMove(PointOf(token).first, PointOf(token).second);
    } else if (token == "up") {
      c.MouseUp();
    } else if (token.rfind("double:", 0) == 0) {
      c.DoubleClick(PointOf(token).first, PointOf(token).second);
    } else if (token.rfind("wheel:", 0) == 0) {
      c.Wheel(PointOf(token).first, PointOf(token).second);
    } else if (token.rfind("find:", 0) == 0) {
      c.SetFindText(token.substr(5));
    } else {
      const bool control = token.rfind("C-", 0) == 0 || token.rfind("CS-", 0) == 0;
      const bool shift = token.rfind("S-", 0) == 0 || token.rfind("CS-", 0) == 0;
      const std::string name = token.substr(token.find('-') == std::string::npos ? 0 : token.find('-') + 1);
      const auto* key = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const auto& k) { return name == k.first; });
      ASSERT_NE(key, std::end(kKeys)) << token;
      if (!c.Press(key->second, shift || name == "Shift", control) && name == "Esc") f.host.Log("passed");
    }
    while (f.host.indexing) c.IndexStep();
  }
}

// x of the place before column n, and y inside screen row r.
constexpr int X(int n) { return view::kMargin + n * kChar; }
constexpr int Y(int r) { return r * kRowHeight + kRowHeight / 2; }

struct SequenceCase {
  const char* name;
  std::string text;
  std::string events;
  Pos cursor;
  Pos anchor;
  long long top = -1;              // the top row's line, unchecked when -1
  const char* clipboard = nullptr;  // unchecked when null
  const char* after = nullptr;      // the text as shown afterwards, unchecked when null
  std::optional<std::pair<int, int>> menu = {};            // where a keyboard menu opens
  std::optional<std::pair<size_t, size_t>> offered = {};  // the lines offered to assistive technology
  const char* log = nullptr;  // the host's find and save calls, unchecked when null
};

const std::string kTenLines = "0\n1\n2\n3\n4\n5\n6\n7\n8\n9";
const std::string kLadder = "0123456789\nabc\nabcde\n0123456789";  // long, short, middle, long
const std::string kWrapped = "0123456789abcdefghijKLMNO";          // three rows: 10, 10, 5
const std::string kPastBigText = "clip:" + std::string(view::kWholeTextLimit, 'x') + " Paste";
const std::string kOnes = "say one, two, One";  // "one" at 4 and 14

// A find row: the match (or the place kept) as anchor and cursor, and the host's log.
SequenceCase Finding(const char* name, std::string text, std::string events, Pos anchor, Pos cursor, const char* log,
                     long long top = -1) {
  return {name, std::move(text), std::move(events), cursor, anchor, top, nullptr, nullptr, {}, {}, log};
}

const SequenceCase kSequences[] = {
    // Keys
    {"Right and Shift+Right select a character at a time", "abcd\nef", "Right S-Right S-Right", {0, 3}, {0, 1}},
    {"Right crosses the line end", "ab\ncd", "Right Right Right", {1, 0}, {1, 0}},
    {"Left collapses a selection to its start", "abcd", "Right S-Right S-Right Left", {0, 1}, {0, 1}},
    {"a character of two bytes is one step", "\xc3\xa9x", "Right", {0, 2}, {0, 2}},
    {"Up and Down keep the column they started in", kLadder, "click:" + std::to_string(X(7)) + "," + std::to_string(Y(3)) + " Up Up Down Down",
     {3, 7}, {3, 7}},
    {"the goal column outlives a lone Shift: Up, Up, Shift, Shift+Down",
     kLadder, "click:" + std::to_string(X(7)) + "," + std::to_string(Y(3)) + " Up Up Shift S-Down", {2, 5}, {1, 3}},
    {"a move sideways forgets the goal column", kLadder,
     "click:" + std::to_string(X(7)) + "," + std::to_string(Y(3)) + " Up Up Left Down", {2, 2}, {2, 2}},
    {"Down in a wrapped line goes a row at a time, then to the end", kWrapped, "Right Right Right Down Down Down",
     {0, 25}, {0, 25}},
    {"Up on the first row goes to the start", "abc\ndef", "Right Right Up", {0, 0}, {0, 0}},
    {"End stops before the break of a wrapped row; Home goes to its start", kWrapped, "Down End", {0, 19}, {0, 19}},
    {"Home of the second row", kWrapped, "Down Right Right Home", {0, 10}, {0, 10}},
    {"Ctrl+End and Ctrl+Shift+Home", kTenLines, "C-End CS-Home", {0, 0}, {9, 1}, 0},
    {"Page Down turns the view and the cursor by a page", kTenLines, "PgDn", {5, 0}, {5, 0}, 5},
    {"Page Up back", kTenLines, "PgDn PgUp", {0, 0}, {0, 0}, 0},
    {"Ctrl+Down scrolls and leaves the cursor", kTenLines, "C-Down C-Down", {0, 0}, {0, 0}, 2},
    {"a cursor moved while scrolled away brings the view back", kTenLines, "C-Down C-Down Right", {0, 1}, {0, 1}, 0},
    // Edits and the clipboard
    {"typing replaces the selection", "abc", "S-Right type:Z", {0, 1}, {0, 1}, -1, nullptr, "Zbc"},
    {"Enter splits the line, Backspace joins it again", "abcd", "Right Right Enter", {1, 0}, {1, 0}, -1, nullptr,
     "ab\ncd"},
    {"Backspace after Enter", "abcd", "Right Right Enter Bksp", {0, 2}, {0, 2}, -1, nullptr, "abcd"},
    {"Delete removes the character after", "abcd", "Del Del", {0, 0}, {0, 0}, -1, nullptr, "cd"},
    {"Cut is Copy and Delete", "abcdef", "S-Right S-Right Cut", {0, 0}, {0, 0}, -1, "ab", "cdef"},
    {"Cut and Copy without a selection leave the clipboard", "abc", "clip:zz Copy Cut", {0, 0}, {0, 0}, -1, "zz", "abc"},
    {"Paste types the clipboard", "abc", "clip:XY Right Paste", {0, 3}, {0, 3}, -1, "XY", "aXYbc"},
    {"Select All and Copy: every line, joined by LF", "ab\ncd", "SelAll Copy", {1, 2}, {0, 0}, -1, "ab\ncd"},
    {"an edit forgets the goal column", kLadder,
     "click:" + std::to_string(X(7)) + "," + std::to_string(Y(3)) + " Up type:X Down", {3, 6}, {3, 6}},
    // Mouse
    {"a click goes to the nearest place", "abcdef\nghij", "click:" + std::to_string(X(2) + 3) + "," + std::to_string(Y(1)),
     {1, 2}, {1, 2}},
    {"a click beyond the text goes to its end", "ab\ncd", "click:" + std::to_string(X(9)) + "," + std::to_string(Y(4)),
     {1, 2}, {1, 2}},
    {"a click beyond a wrapped row's end stays in the row", kWrapped,
     "click:" + std::to_string(X(10) + 5) + "," + std::to_string(Y(0)), {0, 9}, {0, 9}},
    {"Shift+click extends", "abcdef", "click:" + std::to_string(X(1)) + ",5 S-click:" + std::to_string(X(4)) + ",5",
     {0, 4}, {0, 1}},
    {"a drag selects", "abcdef\nghij",
     "down:" + std::to_string(X(1)) + ",5 move:" + std::to_string(X(2)) + "," + std::to_string(Y(1)) + " up", {1, 2}, {0, 1}},
    {"a double click selects the word", "hello world", "double:" + std::to_string(X(8)) + ",5", {0, 11}, {0, 6}},
    {"a click forgets the goal column", kLadder,
     "click:" + std::to_string(X(7)) + "," + std::to_string(Y(3)) + " Up click:" + std::to_string(X(1)) + "," +
         std::to_string(Y(2)) + " Down",
     {3, 1}, {3, 1}},
    // Wheel
    {"a notch scrolls the wheel's lines", kTenLines, "wheel:-120,3", {0, 0}, {0, 0}, 3},
    {"parts of a notch add up", kTenLines, "wheel:-60,3 wheel:-60,3", {0, 0}, {0, 0}, 3},
    {"a notch of a page", kTenLines, "wheel:-120,-1", {0, 0}, {0, 0}, 5},
    {"the wheel stops at the last page", kTenLines, "wheel:-480,3", {0, 0}, {0, 0}, 5},
    // The menu from the keyboard
    {"the keyboard menu opens under the caret", kTenLines, "Right", {0, 1}, {0, 1}, 0, nullptr, nullptr,
     std::pair{X(1), kRowHeight}},
    {"the keyboard menu opens inside the view when the caret's row is scrolled away", kTenLines, "C-Down C-Down",
     {0, 0}, {0, 0}, 2, nullptr, nullptr, std::pair{view::kMargin, kRowHeight}},
    // Assistive technology
    {"a small text is offered whole, edited too", kTenLines, "type:x", {0, 1}, {0, 1}, 0, nullptr, nullptr, {},
     std::pair<size_t, size_t>{0, 10}},
    {"a paste past 1 MiB bounds the offered text to the lines on screen", kTenLines, "C-End " + kPastBigText,
     {9, view::kWholeTextLimit + 1}, {9, view::kWholeTextLimit + 1}, 9, nullptr, nullptr, {},
     std::pair<size_t, size_t>{9, 10}},
    // Find: Ctrl+F, F3, Shift+F3, Escape; Save as: Ctrl+S
    Finding("Ctrl+F and typing select the first match", kOnes, "Find find:one", {0, 4}, {0, 7}, "open found"),
    Finding("typing on keeps the match it has", "xo on", "Find find:o find:on", {0, 3}, {0, 5}, "open found found"),
    Finding("F3 goes to the next match, ASCII letters in either case", kOnes, "Find find:one F3", {0, 14}, {0, 17},
            "open found found"),
    Finding("F3 goes round past the end", kOnes, "Find find:one F3 F3", {0, 4}, {0, 7}, "open found found found"),
    Finding("Shift+F3 goes to the previous match, round past the start", kOnes, "Find find:ONE S-F3", {0, 14}, {0, 17},
            "open found found"),
    Finding("Shift+F3 twice comes back", kOnes, "Find find:one S-F3 S-F3", {0, 4}, {0, 7},
            "open found found found"),
    Finding("the next match is on a later line", "abc\nxyz\nabc", "Find find:abc F3", {2, 0}, {2, 3},
            "open found found"),
    Finding("the only match found again from beyond it", "xx\nabc\nyy", "C-End Find find:b", {1, 1}, {1, 2},
            "open found"),
    Finding("a control shows as its picture and is found by it", "a\x01" "b", "Find find:\xe2\x90\x81" "b", {0, 1},
            {0, 3}, "open found"),
    Finding("NUL as the picture of NUL", std::string("a\0b", 3), "Find find:\xe2\x90\x80", {0, 1}, {0, 2},
            "open found"),
    Finding("a stray byte as U+FFFD", "x\xffy", "Find find:\xef\xbf\xbdy", {0, 1}, {0, 3}, "open found"),
    Finding("the bytes of a control are not its picture", "a\x01" "b", "Find find:\x01", {0, 0}, {0, 0},
            "open none"),
    Finding("no match across a line break", "ab\ncd", "Find find:bc", {0, 0}, {0, 0}, "open none"),
    Finding("no match leaves the selection", kOnes, "Find find:one find:onex F3", {0, 4}, {0, 7},
            "open found none none"),
    Finding("a match far down is scrolled into view", kTenLines, "Find find:8", {8, 0}, {8, 1}, "open found", 4),
    Finding("Ctrl+F takes a short selection, F3 finds it again", "one two one", "S-Right S-Right S-Right Find F3",
            {0, 8}, {0, 11}, "open found"),
    Finding("F3 with nothing to find opens the field", kOnes, "F3", {0, 0}, {0, 0}, "open"),
    Finding("Escape closes the find field, and F3 still finds", kOnes, "Find find:two Esc F3", {0, 9}, {0, 12},
            "open found close found"),
    Finding("Escape is not the view's while no find field is open", kOnes, "Esc Find Esc Esc", {0, 0}, {0, 0},
            "passed open close passed"),
    Finding("Ctrl+S asks the host to save, the text unchanged", kOnes, "Right Save", {0, 1}, {0, 1}, "save"),
    Finding("nothing to find in an empty report, either way", "", "Find find:a F3 S-F3", {0, 0}, {0, 0},
            "open none none none"),
};

}  // namespace

// One table of key and mouse sequences over the fixed-width layout: what every system's view does.
TEST(ReportController, KeyAndMouseSequences) {
  for (const SequenceCase& c : kSequences) {
    SCOPED_TRACE(c.name);
    Fixture f(c.text);
    Play(f, c.events);
    const view::ReportModel& model = f.controller.Model();
    EXPECT_EQ(model.Cursor().line, c.cursor.line);
    EXPECT_EQ(model.Cursor().byte, c.cursor.byte);
    EXPECT_EQ(model.Anchor().line, c.anchor.line);
    EXPECT_EQ(model.Anchor().byte, c.anchor.byte);
    if (c.top >= 0) {
      EXPECT_EQ(f.controller.Top().line, static_cast<size_t>(c.top));
    }
    if (c.clipboard != nullptr) {
      EXPECT_EQ(f.host.clipboard, c.clipboard);
    }
    if (c.after != nullptr) {
      EXPECT_EQ(f.Text(), c.after);
    }
    if (c.menu) {
      EXPECT_EQ(f.controller.MenuPoint(), *c.menu);
    }
    if (c.offered) {
      EXPECT_EQ(f.controller.OfferedLines(), *c.offered);
    }
    if (c.log != nullptr) {
      EXPECT_EQ(f.host.log, c.log);
    }
  }
}

// The scroll bar counts a step a row; its last value shows the last page.
TEST(ReportController, ScrollBarFollowsTheTop) {
  Fixture f(kTenLines);
  EXPECT_EQ(f.host.scroll_last, 5);
  EXPECT_EQ(f.host.scroll_page, 5);
  EXPECT_EQ(f.host.scroll_value, 0);
  f.controller.ScrolledTo(3, false);
  EXPECT_EQ(f.host.scroll_value, 3);
  f.controller.Scroll(view::ScrollStep::kBottom);
  EXPECT_EQ(f.controller.Top().line, 5u);
  f.controller.Scroll(view::ScrollStep::kLineUp);
  EXPECT_EQ(f.host.scroll_value, 4);
}

// Lines are found in steps with the busy cursor on; an edit finds the rest and ends it.
TEST(ReportController, BusyWhileIndexing) {
  std::string big;
  while (big.size() < 3 * view::kWholeTextLimit) big += "a line of the report\n";
  for (const bool by_edit : {false, true}) {
    Fixture f(big);
    EXPECT_TRUE(f.host.indexing);
    EXPECT_FALSE(f.controller.Model().Complete());
    if (by_edit) {
      f.controller.Type("x");
    } else {
      while (f.host.indexing) f.controller.IndexStep();
    }
    EXPECT_TRUE(f.controller.Model().Complete());
    EXPECT_FALSE(f.host.indexing);
  }
  Fixture small("abc");
  EXPECT_FALSE(small.host.indexing);
}

// Held above or below the view, a drag keeps going on a timer; back inside or let go, it stops.
TEST(ReportController, DragOutsideRunsTheTimer) {
  Fixture f(kTenLines);
  f.controller.MouseDown(X(0), Y(0), false);
  f.controller.MouseMove(X(0), kHeight + 5);
  EXPECT_TRUE(f.host.drag_timer);
  EXPECT_EQ(f.controller.Top().line, 1u);
  f.controller.DragStep(X(0), kHeight + 5);
  EXPECT_EQ(f.controller.Top().line, 2u);
  EXPECT_EQ(f.controller.Model().Cursor().line, 7u);  // the row below the view
  f.controller.MouseMove(X(0), Y(1));
  EXPECT_FALSE(f.host.drag_timer);
  f.controller.MouseMove(X(0), -5);
  EXPECT_TRUE(f.host.drag_timer);
  f.controller.MouseUp();
  EXPECT_FALSE(f.host.drag_timer);
  EXPECT_FALSE(f.controller.Dragging());
  EXPECT_EQ(f.host.offers, 1);  // the selection is offered once, when the drag ends
}

// The menu: Copy with a selection, Paste with text on the clipboard, Select All, Find and Save
// As always.
TEST(ReportController, MenuItemsAndTheirState) {
  Fixture f("abc");
  auto items = f.controller.MenuItems();
  EXPECT_EQ(items[0].label, "&Copy");
  EXPECT_EQ(items[1].label, "&Paste");
  EXPECT_EQ(items[2].label, "Select &All");
  EXPECT_FALSE(items[0].enabled);
  EXPECT_FALSE(items[1].enabled);
  EXPECT_TRUE(items[2].enabled);
  EXPECT_TRUE(items[2].separated);
  f.controller.Choose(view::MenuCommand::kSelectAll);
  f.host.clipboard = "q";
  items = f.controller.MenuItems();
  EXPECT_TRUE(items[0].enabled);
  EXPECT_TRUE(items[1].enabled);
  f.controller.Choose(view::MenuCommand::kCopy);
  EXPECT_EQ(f.host.clipboard, "abc");
  // Find and Save As, always there, after a separator of their own.
  EXPECT_EQ(items[3].label, "&Find...");
  EXPECT_EQ(items[4].label, "&Save As...");
  EXPECT_TRUE(items[3].enabled && items[4].enabled);
  EXPECT_TRUE(items[3].separated);
  EXPECT_FALSE(items[4].separated);
  f.controller.Choose(view::MenuCommand::kFind);
  f.controller.Choose(view::MenuCommand::kSaveAs);
  EXPECT_EQ(f.host.log, "open save");
  EXPECT_EQ(f.controller.FindText(), "abc");  // the selection, all of one short line
}

// Copy as command, the window's entry: last, after a separator, and only where the window
// offers it; choosing it is the window's action.
TEST(ReportController, CopyAsCommandListedLastWhereOffered) {
  for (const bool offered : {false, true}) {
    SCOPED_TRACE(offered ? "offered" : "not offered");
    Fixture f("abc");
    f.host.command_offered = offered;
    const auto items = f.controller.MenuItems();
    ASSERT_EQ(items.size(), offered ? view::kMenuItems : view::kMenuItems - 1);
    EXPECT_EQ(items.back().label, offered ? "Copy as co&mmand" : "&Save As...");
    EXPECT_EQ(items.back().separated, offered);
    EXPECT_TRUE(items.back().enabled);
    f.controller.Choose(view::MenuCommand::kCopyCommand);
    EXPECT_EQ(f.host.log, offered ? "command" : "");
  }
}

// Whether the text shown differs from the report, and each time that changes: an edit that
// comes back to the report's bytes is the report again.
TEST(ReportController, EditsShownOnlyWhileTheTextDiffers) {
  struct Case {
    const char* name;
    std::string text;
    std::string events;
    bool shows;
    const char* notices;
  };
  const Case cases[] = {
      {"typing", "abc", "type:x", true, "edited "},
      {"typing and erasing it", "abc", "type:x Bksp", false, "edited report "},
      {"a line break made and taken back, CR LF around it", "a\r\nb", "End Enter Bksp", false, "edited report "},
      {"a line break of the report taken away", "a\nb", "End Del", true, "edited "},
      {"cut", "abc", "SelAll Cut", true, "edited "},
      {"cut and the same pasted back", "abc", "SelAll Cut Paste", false, "edited report "},
      {"paste", "abc", "clip:z Paste", true, "edited "},
      {"moving, selecting and copying", "abc", "Right S-Right Copy", false, ""},
      // Beyond the bound a report is not read through at every key.
      {"a large report, an edit taken back", std::string(view::kWholeTextLimit + 1, 'x'), "type:y Bksp", true, "edited "},
  };
  for (const Case& c : cases) {
    Fixture f(c.text);
    Play(f, c.events);
    EXPECT_EQ(f.controller.ShowsEdits(), c.shows) << c.name;
    EXPECT_EQ(f.host.shown_log, c.notices) << c.name;
  }
}

// Back to the report: the report's own lines again, the cursor where it was, and said once.
TEST(ReportController, BackToTheReport) {
  Fixture f(kTenLines);
  Play(f, "Down Down Down type:typed Enter Del Del");
  ASSERT_TRUE(f.controller.ShowsEdits());
  f.controller.BackToReport();
  EXPECT_EQ(f.Text(), kTenLines);
  EXPECT_FALSE(f.controller.ShowsEdits());
  EXPECT_EQ(f.host.shown_log, "edited report ");
  EXPECT_EQ(f.controller.Model().Cursor().line, 4u);
  f.controller.BackToReport();  // nothing to drop: nothing said
  EXPECT_EQ(f.host.shown_log, "edited report ");
}

// The glance at the Changes section, and the section brought to the top.
TEST(ReportController, GlanceAndTheSectionAtTheTop) {
  std::string report = "* Commandline: t\r\n* Environment:\r\n";
  for (int i = 0; i < 10; ++i) report += "V" + std::to_string(i) + "=x\r\n";
  report += "* Changes:\r\nCompared with: a_RUN.json, 42 s earlier\r\nLegend: - gone, + new, ~ changed\r\n"
            "Environment:\r\n-V10=y\r\nStdIn: same\r\n* StdIn:\r\n";
  for (int i = 0; i < 30; ++i) report += "input " + std::to_string(i) + "\r\n";
  Fixture f(report);
  const auto glance = f.controller.Glance();
  ASSERT_TRUE(glance);
  EXPECT_EQ(glance->line, 12u);
  EXPECT_EQ(glance->lines, (std::vector<std::string>{"Compared with: a_RUN.json, 42 s earlier", "-V10=y"}));
  f.controller.ShowLineAtTop(glance->line);
  EXPECT_EQ(f.controller.Top().line, 12u);
  EXPECT_EQ(f.controller.Model().Cursor(), (Pos{12, 0}));
  EXPECT_EQ(f.Text().substr(0, 15), "* Commandline: ");  // nothing of the report changed
}

// What a paint shows: each segment on screen with its selected units and the cursor's unit.
TEST(ReportController, PaintPiecesCarryTheSelection) {
  Fixture f("ab\n" + kWrapped + "\ncd");
  f.controller.Select({0, 1}, {1, 12});
  const auto pieces = f.controller.Pieces();
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].y, 0);
  EXPECT_EQ(pieces[0].selected_from, 1);
  EXPECT_EQ(pieces[0].selected_to, 2);
  EXPECT_EQ(pieces[0].cursor, -1);
  EXPECT_EQ(pieces[1].y, kRowHeight);
  EXPECT_EQ(pieces[1].rows, 3u);
  EXPECT_EQ(pieces[1].selected_from, 0);
  EXPECT_EQ(pieces[1].selected_to, 12);
  EXPECT_EQ(pieces[1].cursor, 12);
  EXPECT_EQ(pieces[2].y, 4 * kRowHeight);
  EXPECT_EQ(pieces[2].selected_from, pieces[2].selected_to);
  const view::Rect caret = f.controller.CaretRect();
  EXPECT_EQ(caret.x, X(2));
  EXPECT_EQ(caret.y, 2 * kRowHeight);
  EXPECT_EQ(caret.width, 1);
}

// Assistive technology gets the whole text up to 1 MiB, else the lines on screen.
TEST(ReportController, OfferedTextIsBounded) {
  Fixture small(kTenLines);
  EXPECT_EQ(small.controller.OfferedLines(), (std::pair<size_t, size_t>{0, 10}));
  std::string big;
  while (big.size() <= view::kWholeTextLimit) big += "a line of the report\n";
  Fixture f(big);
  f.controller.FinishIndexing();
  f.controller.ScrollRows(100);  // each line takes two rows
  EXPECT_EQ(f.controller.OfferedLines(), (std::pair<size_t, size_t>{50, 56}));
}

// A find through a large text goes on in steps between events, with the busy cursor, and waits
// for lines still to be found; an edit ends it.
TEST(ReportController, FindGoesOnInSteps) {
  std::string big;
  while (big.size() < 3 * view::kFindStep) big += "a line of the report\n";
  const Pos needle{big.size() / 21, 2};
  big += "a needle";
  for (const bool backward : {false, true}) {
    SCOPED_TRACE(backward);
    Fixture f(big);
    ASSERT_FALSE(f.controller.Model().Complete());
    f.controller.SetFindText("zzz");  // nowhere: looks through everything
    f.controller.SetFindText("NEEDLE");
    if (backward) f.controller.Press(Key::kFindNext, true, false);
    EXPECT_TRUE(f.controller.Finding());
    EXPECT_TRUE(f.host.indexing);
    int steps = 0;
    while (f.host.indexing) {
      f.controller.IndexStep();
      ++steps;
    }
    // Forward a step a few MiB; backward, round from the end once every line is known.
    EXPECT_GE(steps, backward ? 1 : 3);
    EXPECT_FALSE(f.controller.Finding());
    EXPECT_EQ(f.controller.Model().Anchor(), needle);
    EXPECT_EQ(f.controller.Model().Cursor(), (Pos{needle.line, needle.byte + 6}));
    EXPECT_EQ(f.controller.Top().line, needle.line - 2);  // two rows a line above it
  }
  Fixture f(big);
  f.controller.SetFindText("zzz");
  EXPECT_TRUE(f.controller.Finding());
  f.controller.Type("x");
  EXPECT_FALSE(f.controller.Finding());
  EXPECT_FALSE(f.host.indexing);
  EXPECT_EQ(f.host.log, "");
}
