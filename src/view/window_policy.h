// The main window's rules, the same for every shell: the form's metrics, where the window opens
// and how small it may get, and what the form's own keys do. No GUI: each shell measures its
// screen and frame, asks here, and applies the answer.
#pragma once

#include "config/window_bounds.h"

namespace form {

// The form at 96 pixels per inch.
inline constexpr TWindowBounds kDefaultBounds{.Left = 200, .Top = 100, .Width = 470, .Height = 470};
inline constexpr int kPanelHeight = 41;
inline constexpr int kExitLeft = 8;
inline constexpr int kExitTop = 8;
inline constexpr int kExitWidth = 75;
inline constexpr int kExitHeight = 25;
// The client area never gets smaller than this: the Exit bar whole and a few rows of the view
// above it, with its scroll bars and border.
inline constexpr int kLeastClientWidth = 200;
inline constexpr int kLeastClientHeight = kPanelHeight + 100;
// The report run starts this long after the first showing, once the window has painted.
inline constexpr int kStartDelayMs = 10;
// The status line beside Exit: shown this long after its first line (one over at once, a short
// input, never flickers), then changed at most once a pace, the latest line always shown.
inline constexpr int kStatusLeft = kExitLeft + kExitWidth + 8;
inline constexpr int kStatusDelayMs = 200;
inline constexpr int kStatusPaceMs = 250;

}  // namespace form

/// A size in pixels.
struct TFormSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TFormSize&) const = default;
};

/// The frame the window system draws around the client area, in pixels on each side.
struct TFrameMargins {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

/// The form's metrics at dpi pixels per inch: those above (at 96) scaled as Windows scales a
/// program that follows the monitor's DPI, each rounded to the nearest pixel. The placement
/// stored in the settings file stays in pixels; only what falls back to the defaults scales.
struct TFormMetrics {
  int PanelHeight = 0;
  int ExitLeft = 0;
  int ExitTop = 0;
  int ExitWidth = 0;
  int ExitHeight = 0;
  int StatusLeft = 0;
  TFormSize LeastClient;
  TWindowBounds DefaultBounds;
  bool operator==(const TFormMetrics&) const = default;
};
TFormMetrics FormMetricsAt(int dpi);

/// pixels at 96 pixels per inch, at dpi (rounded half away from zero, as MulDiv rounds);
/// pixels as they are for a dpi that is not positive.
int ScaledToDpi(int pixels, int dpi);

/// The least outer size: least_client with the frame around it.
TFormSize LeastOuterSize(TFormSize least_client, const TFrameMargins& frame);

/// Where the window opens, as outer bounds: the stored size raised to the least outer size,
/// then cut to the work area (the screen less its task bars), centred on the screen and moved
/// into the work area where the centre would leave it; the stored position is not used.
TWindowBounds PlaceWindow(const TWindowBounds& stored, TFormSize least_client, const TFrameMargins& frame,
                          const TWindowBounds& screen, const TWindowBounds& work_area);

/// A key as the form's rules know it.
enum class TFormKey { Other, Enter, Space, X, C, Escape, F, S, F3, R, G, J };

struct TKeyModifiers {
  bool Control = false;
  bool Shift = false;
  bool Alt = false;
};

enum class TFormAction {
  None,         // the key goes where it would go
  Exit,         // ends the program as the Exit button does
  CopyCommand,  // Copy as command, wherever the focus is
  Swallow,      // nothing happens, and the focused control does not see it either
  ViewKey,      // the view's window-wide keys (find, save), wherever the focus is
  CloseFind,    // closes the view's find field
};

/// What key does on the form, before the focused control sees it: Alt+X (Shift or not) exits
/// from anywhere; Enter, Space and a plain x exit while Exit has the focus; Ctrl+Shift+C copies
/// the command from anywhere when the form offers it; Ctrl+F, F3, Shift+F3 and Ctrl+S go to the
/// view from anywhere; Escape closes the find field while it is open and does nothing otherwise.
TFormAction FormKeyAction(TFormKey key, TKeyModifiers modifiers, bool exit_focused, bool command_offered,
                          bool find_open = false);
