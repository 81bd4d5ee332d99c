#include "view/window_policy.h"

#include <algorithm>
#include <climits>

int ScaledToDpi(int pixels, int dpi) {
  if (dpi <= 0 || dpi == 96) return pixels;
  const long long scaled = static_cast<long long>(pixels) * dpi;
  const long long rounded = (scaled >= 0 ? scaled + 48 : scaled - 48) / 96;
  return static_cast<int>(std::clamp<long long>(rounded, INT_MIN, INT_MAX));
}

TFormMetrics FormMetricsAt(int dpi) {
  const auto at = [dpi](int pixels) { return ScaledToDpi(pixels, dpi); };
  const TWindowBounds& d = form::kDefaultBounds;
  return {.PanelHeight = at(form::kPanelHeight),
          .ExitLeft = at(form::kExitLeft),
          .ExitTop = at(form::kExitTop),
          .ExitWidth = at(form::kExitWidth),
          .ExitHeight = at(form::kExitHeight),
          .StatusLeft = at(form::kStatusLeft),
          .LeastClient = {at(form::kLeastClientWidth), at(form::kLeastClientHeight)},
          .DefaultBounds = {at(d.Left), at(d.Top), at(d.Width), at(d.Height)}};
}

TFormSize LeastOuterSize(TFormSize least_client, const TFrameMargins& frame) {
  // A negative client size counts as 0, leaving just the frame.
  return {std::max(least_client.Width, 0) + frame.Left + frame.Right,
          std::max(least_client.Height, 0) + frame.Top + frame.Bottom};
}

TWindowBounds PlaceWindow(const TWindowBounds& stored, TFormSize least_client, const TFrameMargins& frame,
                          const TWindowBounds& screen, const TWindowBounds& work_area) {
  const TFormSize least = LeastOuterSize(least_client, frame);
  // Raised first, then cut: on a work area smaller than the least size, the work area wins,
  // so that the title bar stays on it.
  const int width = std::min(std::max(stored.Width, least.Width), std::max(work_area.Width, 1));
  const int height = std::min(std::max(stored.Height, least.Height), std::max(work_area.Height, 1));
  // A width of 470 on a screen 1920 wide at 0 gives 725; a window wider than the screen starts at
  // its edge.
  int left = screen.Left + std::max(0, (screen.Width - width) / 2);
  int top = screen.Top + std::max(0, (screen.Height - height) / 2);
  // An empty work area gives width 1 and a difference of -1; raising that to 0 keeps the upper
  // bound from passing below the lower, which std::clamp requires.
  left = std::clamp(left, work_area.Left, work_area.Left + std::max(work_area.Width - width, 0));
  top = std::clamp(top, work_area.Top, work_area.Top + std::max(work_area.Height - height, 0));
  return {left, top, width, height};
}

TFormAction FormKeyAction(TFormKey key, TKeyModifiers modifiers, bool exit_focused, bool command_offered,
                          bool find_open) {
  // Decided before any modifier is looked at, so Shift+Escape acts the same.
  if (key == TFormKey::Escape) return find_open ? TFormAction::CloseFind : TFormAction::Swallow;
  const bool control_alone = modifiers.Control && !modifiers.Shift && !modifiers.Alt;
  if ((key == TFormKey::F || key == TFormKey::S) && control_alone) return TFormAction::ViewKey;
  if (key == TFormKey::F3 && !modifiers.Control && !modifiers.Alt) return TFormAction::ViewKey;
  // Ctrl+Alt+X, which AltGr+X can arrive as on Windows, does not exit.
  if (key == TFormKey::X && modifiers.Alt && !modifiers.Control) return TFormAction::Exit;
  if (key == TFormKey::C && modifiers.Control && modifiers.Shift && !modifiers.Alt) {
    return command_offered ? TFormAction::CopyCommand : TFormAction::None;
  }
  const bool plain = !modifiers.Control && !modifiers.Shift && !modifiers.Alt;
  if (exit_focused && plain && (key == TFormKey::Enter || key == TFormKey::Space || key == TFormKey::X)) {
    return TFormAction::Exit;
  }
  return TFormAction::None;
}
