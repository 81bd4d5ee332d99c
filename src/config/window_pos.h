// The main window's placement, kept in the settings file's WindowPos section.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/window_bounds.h"

/// The stored placement in the settings file at path: each of Top, Left, Height and Width
/// read as an integer, falling back to its member of defaults when missing or not a number.
TWindowBounds ReadWindowPos(const std::string& path, const TWindowBounds& defaults);

/// As ReadWindowPos, from a settings file's bytes already read.
TWindowBounds WindowPosFromText(std::string_view file_bytes, const TWindowBounds& defaults);

/// The placement keys a settings file holds as numbers; a missing one (or not a number) empty.
struct TStoredWindowPos {
  std::optional<int> Left, Top, Width, Height;
  /// The bounds as WindowPosFromText reads them: each missing key from defaults.
  TWindowBounds Or(const TWindowBounds& defaults) const;
};
TStoredWindowPos StoredWindowPosFromText(std::string_view file_bytes);

/// Stores bounds as Top, Left, Height and Width in one whole-file replacement that keeps every
/// other byte of the file. False, with the old file intact, when it can't (a settings file
/// that is not a regular file, or can't be read or written, is left alone).
bool WriteWindowPos(const std::string& path, const TWindowBounds& bounds);
