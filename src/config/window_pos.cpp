#include "config/window_pos.h"

#include <new>
#include <string_view>

#include "config/config.h"
#include "config/read_integer.h"
#include "platform/file_io.h"
#include "text/profile.h"

namespace {

constexpr std::string_view kSection = "WindowPos";

}  // namespace

TWindowBounds ReadWindowPosFrom(const std::string& path, const TWindowBounds& defaults) {
  std::string content;
  // Missing, unreadable or not a file alike: empty content leaves every dimension at its default.
  platform::ReadWholeFile(path, content);
  TWindowBounds bounds;
  bounds.Top = ReadProfileInteger(content, kSection, "Top", defaults.Top);
  bounds.Left = ReadProfileInteger(content, kSection, "Left", defaults.Left);
  bounds.Height = ReadProfileInteger(content, kSection, "Height", defaults.Height);
  bounds.Width = ReadProfileInteger(content, kSection, "Width", defaults.Width);
  return bounds;
}

TWindowBounds ReadWindowPos(const TWindowBounds& defaults) {
  return ReadWindowPosFrom(GetConfigFileName(), defaults);
}

bool WriteWindowPosTo(const std::string& path, const TWindowBounds& bounds) {
  try {
    std::string content;
    // Only a file that isn't there starts empty; one we couldn't read must not be clobbered.
    const platform::FileRead read = platform::ReadWholeFile(path, content);
    if (read != platform::FileRead::kRead && read != platform::FileRead::kMissing) return false;
    content = text::SetProfileValue(content, kSection, "Top", std::to_string(bounds.Top));
    content = text::SetProfileValue(content, kSection, "Left", std::to_string(bounds.Left));
    content = text::SetProfileValue(content, kSection, "Height", std::to_string(bounds.Height));
    content = text::SetProfileValue(content, kSection, "Width", std::to_string(bounds.Width));
    return platform::ReplaceWholeFile(path, content);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool WriteWindowPos(const TWindowBounds& bounds) { return WriteWindowPosTo(GetConfigFileName(), bounds); }
