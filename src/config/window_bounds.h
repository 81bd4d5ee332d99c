// A window's placement as the settings keep it and the window's rules reason about it; apart
// from the settings file, so that the view's rules need nothing of the core.
#pragma once

/// A window's outer bounds in screen pixels.
struct TWindowBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;

  bool operator==(const TWindowBounds&) const = default;
};
