#include "config/window_pos.h"

#include <new>
#include <string_view>

#include "platform/file_io.h"
#include "platform/settings_store.h"
#include "text/profile_encoding.h"
#include "text/read_integer.h"

using text::ReadProfileInteger;

namespace {

constexpr std::string_view kSection = "WindowPos";

}  // namespace

TWindowBounds ReadWindowPos(const std::string& path, const TWindowBounds& defaults) {
  std::string content;
  // Missing, unreadable or not a file alike: empty content leaves every dimension at its default.
  platform::ReadWholeFile(path, content);
  return WindowPosFromText(content, defaults);
}

TWindowBounds WindowPosFromText(std::string_view file_bytes, const TWindowBounds& defaults) {
  const std::string content = text::ProfileTextOf(file_bytes);
  TWindowBounds bounds;
  bounds.Top = ReadProfileInteger(content, kSection, "Top", defaults.Top);
  bounds.Left = ReadProfileInteger(content, kSection, "Left", defaults.Left);
  bounds.Height = ReadProfileInteger(content, kSection, "Height", defaults.Height);
  bounds.Width = ReadProfileInteger(content, kSection, "Width", defaults.Width);
  return bounds;
}

TStoredWindowPos StoredWindowPosFromText(std::string_view file_bytes) {
  // A key holds a number when it reads the same whatever the fallback.
  const TWindowBounds zero = WindowPosFromText(file_bytes, {0, 0, 0, 0});
  const TWindowBounds one = WindowPosFromText(file_bytes, {1, 1, 1, 1});
  const auto stored = [](int a, int b) { return a == b ? std::optional<int>(a) : std::nullopt; };
  return {stored(zero.Left, one.Left), stored(zero.Top, one.Top), stored(zero.Width, one.Width),
          stored(zero.Height, one.Height)};
}

TWindowBounds TStoredWindowPos::Or(const TWindowBounds& defaults) const {
  return {Left.value_or(defaults.Left), Top.value_or(defaults.Top), Width.value_or(defaults.Width),
          Height.value_or(defaults.Height)};
}

bool WriteWindowPos(const std::string& path, const TWindowBounds& bounds) {
  try {
    std::string content;
    // Only a file that isn't there starts empty; one we couldn't read must not be clobbered.
    const platform::FileRead read = platform::ReadWholeFile(path, content);
    if (read != platform::FileRead::kRead && read != platform::FileRead::kMissing) return false;
    // A UTF-16 file is changed as text and stays UTF-16; nothing mixes two encodings, and no
    // byte between the four values is encoded anew.
    content = text::SetProfileValueInFile(content, kSection, "Top", std::to_string(bounds.Top));
    content = text::SetProfileValueInFile(content, kSection, "Left", std::to_string(bounds.Left));
    content = text::SetProfileValueInFile(content, kSection, "Height", std::to_string(bounds.Height));
    content = text::SetProfileValueInFile(content, kSection, "Width", std::to_string(bounds.Width));
    return platform::StoreSettingsFile(path, content);
  } catch (const std::bad_alloc&) {
    return false;
  }
}
