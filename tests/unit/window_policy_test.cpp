#include "view/window_policy.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// A client size, without the frame; the placement rows expect it to grow by the frame's margins
// before it serves as a lower limit.
constexpr TFormSize kLeast{form::kLeastClientWidth, form::kLeastClientHeight};
constexpr TFrameMargins kNoFrame{};
constexpr TFrameMargins kFrame{4, 23, 4, 4};  // as Wine draws it: borders and a caption
constexpr TWindowBounds kScreen{0, 0, 1024, 768};

// Bounds are left, top, width and height. The screen decides where the window is centred, the work
// area how large it may be and where it must stay.
struct PlacementCase {
  const char* name;
  TWindowBounds stored;
  TFrameMargins frame;
  TWindowBounds screen;
  TWindowBounds work_area;
  TWindowBounds expected;
};

TEST(WindowPolicy, PlacementTable) {
  // The default size of 470 x 470 is centred at (1024 - 470) / 2 = 277 and (768 - 470) / 2 = 149.
  // The size is raised to the least first and cut to the work area last, so a work area of 160 x
  // 120 wins over 208 x 168. A position outside the work area is moved in: a width of 900 would be
  // centred at 62, but a work area starting at 100 puts it there.
  const PlacementCase cases[] = {
      {"the default, centred", form::kDefaultBounds, kFrame, kScreen, kScreen, {277, 149, 470, 470}},
      {"a stored size kept, its position not", {5, 7, 600, 300}, kFrame, kScreen, kScreen, {212, 234, 600, 300}},
      {"larger than the screen: cut to the work area", {0, 0, 3000, 2000}, kFrame, kScreen, kScreen,
       {0, 0, 1024, 768}},
      {"maximised bounds stored: cut", {-4, -4, 1032, 776}, kFrame, kScreen, kScreen, {0, 0, 1024, 768}},
      {"1 x 1: raised to the least size with the frame", {0, 0, 1, 1}, kFrame, kScreen, kScreen,
       {(1024 - 208) / 2, (768 - 168) / 2, 208, 168}},
      {"zero and negative: raised", {0, 0, 0, -50}, kFrame, kScreen, kScreen,
       {(1024 - 208) / 2, (768 - 168) / 2, 208, 168}},
      {"frameless least size", {0, 0, 1, 1}, kNoFrame, kScreen, kScreen, {412, 313, 200, 141}},
      {"only the width too small", {0, 0, 10, 400}, kFrame, kScreen, kScreen, {408, 184, 208, 400}},
      {"a task bar at the bottom: cut to the space above it", {0, 0, 470, 2000}, kFrame, kScreen,
       {0, 0, 1024, 728}, {277, 0, 470, 728}},
      {"a task bar at the top: moved below it", {0, 0, 470, 740}, kFrame, kScreen, {0, 40, 1024, 728},
       {277, 40, 470, 728}},
      {"a task bar on the left: centred on the screen, not the work area", form::kDefaultBounds, kFrame, kScreen,
       {100, 0, 924, 768}, {277, 149, 470, 470}},
      {"a wide window beside a left task bar: kept right of it", {0, 0, 900, 470}, kFrame, kScreen,
       {100, 0, 924, 768}, {100, 149, 900, 470}},
      {"a second screen to the right", form::kDefaultBounds, kFrame, {1024, 0, 800, 600}, {1024, 0, 800, 600},
       {1024 + 165, 65, 470, 470}},
      {"a screen at negative coordinates", form::kDefaultBounds, kFrame, {-800, -100, 800, 600},
       {-800, -100, 800, 600}, {-800 + 165, -100 + 65, 470, 470}},
      {"a work area smaller than the least size: the work area wins", {0, 0, 1, 1}, kFrame, {0, 0, 160, 120},
       {0, 0, 160, 120}, {0, 0, 160, 120}},
  };
  for (const PlacementCase& c : cases) {
    EXPECT_EQ(PlaceWindow(c.stored, kLeast, c.frame, c.screen, c.work_area), c.expected) << c.name;
  }
}

TEST(WindowPolicy, TheLeastSizeKeepsTheExitBarAndRows) {
  // Exit's left margin is counted again on its right side, so the button isn't flush with the edge
  // at the least width.
  EXPECT_GE(form::kLeastClientWidth, form::kExitLeft + form::kExitWidth + form::kExitLeft);
  // Three rows of 16 pixels, a horizontal scroll bar and the view's border above the bar.
  EXPECT_GE(form::kLeastClientHeight - form::kPanelHeight, 3 * 16 + 17 + 4);
  // The margins add 4 + 4 to the width and 23 + 4 to the height: 200 + 8 = 208 and 141 + 27 = 168.
  EXPECT_EQ(LeastOuterSize({200, 141}, kFrame), (TFormSize{208, 168}));
  // Negative client sizes end at zero, so no negative least size comes out.
  EXPECT_EQ(LeastOuterSize({-5, -5}, kNoFrame), (TFormSize{0, 0}));
}

// One key press and the state it meets. The same key can mean different things: Enter exits only
// with the focus on Exit, and Ctrl+Shift+C copies only when the command is offered.
struct KeyCase {
  TFormKey key;
  TKeyModifiers modifiers;
  bool exit_focused;
  bool command_offered;
  TFormAction expected;
  // Last and defaulted, so that only rows with the find field open need to name it; the others run
  // with it closed.
  bool find_open = false;
};

// At another DPI the form keeps its proportions: every metric scaled and rounded as Windows
// rounds, the least size still holding the Exit bar and rows of the view.
TEST(WindowPolicy, MetricsScaleWithTheDpi) {
  struct Case {
    int dpi;
    TFormMetrics metrics;
  };
  const Case cases[] = {
      {96, {41, 8, 8, 75, 25, 91, {200, 141}, {200, 100, 470, 470}}},
      {120, {51, 10, 10, 94, 31, 114, {250, 176}, {250, 125, 588, 588}}},
      {144, {62, 12, 12, 113, 38, 137, {300, 212}, {300, 150, 705, 705}}},
      {192, {82, 16, 16, 150, 50, 182, {400, 282}, {400, 200, 940, 940}}},
      // No DPI known: the metrics as they are.
      {0, {41, 8, 8, 75, 25, 91, {200, 141}, {200, 100, 470, 470}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(FormMetricsAt(c.dpi), c.metrics);
  }
  EXPECT_EQ(ScaledToDpi(-3, 144), -5);  // half away from zero, as MulDiv
  EXPECT_EQ(ScaledToDpi(1, 144), 2);
  EXPECT_EQ(ScaledToDpi(INT_MAX, 192), INT_MAX);
}

TEST(WindowPolicy, FormKeys) {
  constexpr TKeyModifiers kPlain{};
  constexpr TKeyModifiers kAlt{.Alt = true};
  constexpr TKeyModifiers kAltShift{.Shift = true, .Alt = true};
  constexpr TKeyModifiers kShift{.Shift = true};
  constexpr TKeyModifiers kControl{.Control = true};
  constexpr TKeyModifiers kControlShift{.Control = true, .Shift = true};
  // Modifiers have to match, not just be present: Ctrl+F goes to the view, while Ctrl+Shift+F does
  // nothing. A new shortcut needs rows for its neighbours as well, with a modifier more or less,
  // and for both places of the focus.
  const KeyCase cases[] = {
      // On Exit: Enter, Space and x end it; anywhere, Alt+X (with Shift too).
      {TFormKey::Enter, kPlain, true, false, TFormAction::Exit},
      {TFormKey::Space, kPlain, true, false, TFormAction::Exit},
      {TFormKey::X, kPlain, true, false, TFormAction::Exit},
      {TFormKey::X, kAlt, false, false, TFormAction::Exit},
      {TFormKey::X, kAltShift, false, false, TFormAction::Exit},
      // In the view they are text and keys of the view.
      {TFormKey::Enter, kPlain, false, false, TFormAction::None},
      {TFormKey::X, kPlain, false, false, TFormAction::None},
      {TFormKey::Space, kPlain, false, true, TFormAction::None},
      // With a modifier they are no Exit key even on Exit.
      {TFormKey::X, kShift, true, false, TFormAction::None},
      {TFormKey::Enter, kControl, true, false, TFormAction::None},
      {TFormKey::X, kControl, true, false, TFormAction::None},
      // Copy as command from anywhere, when offered; Ctrl+C alone is the view's copy.
      {TFormKey::C, kControlShift, true, true, TFormAction::CopyCommand},
      {TFormKey::C, kControlShift, false, true, TFormAction::CopyCommand},
      {TFormKey::C, kControlShift, true, false, TFormAction::None},
      {TFormKey::C, kControl, true, true, TFormAction::None},
      {TFormKey::C, kPlain, true, true, TFormAction::None},
      // Escape does nothing, wherever the focus is.
      {TFormKey::Escape, kPlain, true, false, TFormAction::Swallow},
      {TFormKey::Escape, kPlain, false, true, TFormAction::Swallow},
      {TFormKey::Other, kPlain, true, true, TFormAction::None},
      // While the find field is open Escape closes it, from anywhere.
      {TFormKey::Escape, kPlain, true, true, TFormAction::CloseFind, true},
      {TFormKey::Escape, kPlain, false, true, TFormAction::CloseFind, true},
      // Find and Save as reach the view from anywhere, Exit too; with other modifiers they don't.
      {TFormKey::F, kControl, true, true, TFormAction::ViewKey},
      {TFormKey::S, kControl, false, true, TFormAction::ViewKey},
      {TFormKey::F3, kPlain, true, true, TFormAction::ViewKey},
      {TFormKey::F3, kShift, true, true, TFormAction::ViewKey, true},
      {TFormKey::F, kControlShift, true, true, TFormAction::None},
      {TFormKey::S, kPlain, true, true, TFormAction::None},
      {TFormKey::F, kAlt, false, true, TFormAction::None},
      {TFormKey::F3, kControl, false, true, TFormAction::None},
  };
  // The rows have no names, so a failure is found by its index, counted from 0 over the rows and
  // not over the comments between them.
  int row = 0;
  for (const KeyCase& c : cases) {
    EXPECT_EQ(FormKeyAction(c.key, c.modifiers, c.exit_focused, c.command_offered, c.find_open), c.expected) << "row " << row;
    ++row;
  }
}

}  // namespace
