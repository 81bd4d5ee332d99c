// The main window's placement, kept in the settings file's WindowPos section.
#pragma once

#include <string>

/// A window's outer bounds in screen pixels.
struct TWindowBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;

  bool operator==(const TWindowBounds&) const = default;
};

/// Sets window to the stored placement, each dimension falling back to its default.
void ReadWindowPosFrom(const std::string& path, TWindowBounds& window, int left, int top,
                       int width, int height);
void ReadWindowPos(TWindowBounds& window, int left, int top, int width, int height);

/// Stores window's bounds as Top, Left, Height and Width in one whole-file replacement that
/// keeps every other byte of the file. False, with the old file intact, when it can't.
bool WriteWindowPosTo(const std::string& path, const TWindowBounds& window);
bool WriteWindowPos(const TWindowBounds& window);
