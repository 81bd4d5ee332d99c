#include "config/window_pos.h"

#include <cerrno>
#include <new>
#include <string_view>
#include <sys/stat.h>

#include "config/config.h"
#include "config/read_integer.h"
#include "platform/file_io.h"
#include "platform/profile.h"

namespace {

constexpr std::string_view kSection = "WindowPos";

int ReadDimension(std::string_view content, std::string_view key, int default_value) {
  return ReadProfileInteger(content, kSection, key, default_value);
}

}  // namespace

void ReadWindowPosFrom(const std::string& path, TWindowBounds& window, int left, int top,
                       int width, int height) {
  std::string content;
  // Missing or unreadable alike: empty content leaves every dimension at its default.
  platform::ReadWholeFile(path, content);
  window.Top = ReadDimension(content, "Top", top);
  window.Left = ReadDimension(content, "Left", left);
  window.Height = ReadDimension(content, "Height", height);
  window.Width = ReadDimension(content, "Width", width);
}

void ReadWindowPos(TWindowBounds& window, int left, int top, int width, int height) {
  ReadWindowPosFrom(GetConfigFileName(), window, left, top, width, height);
}

bool WriteWindowPosTo(const std::string& path, const TWindowBounds& window) {
  try {
    std::string content;
    if (!platform::ReadWholeFile(path, content)) {
      // Only a file that isn't there starts empty; one we couldn't read must not be clobbered.
      struct stat info {};
      if (stat(path.c_str(), &info) == 0 || errno != ENOENT) return false;
      content.clear();
    }
    content = platform::SetProfileValue(content, kSection, "Top", std::to_string(window.Top));
    content = platform::SetProfileValue(content, kSection, "Left", std::to_string(window.Left));
    content = platform::SetProfileValue(content, kSection, "Height", std::to_string(window.Height));
    content = platform::SetProfileValue(content, kSection, "Width", std::to_string(window.Width));
    return platform::ReplaceWholeFile(path, content);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool WriteWindowPos(const TWindowBounds& window) {
  return WriteWindowPosTo(GetConfigFileName(), window);
}
