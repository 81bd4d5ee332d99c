#include "app/qt_environment.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

bool SaneFactor(std::string_view text) {
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  return end != copy.c_str() && *end == '\0' && std::isfinite(value) && value >= 0.25 && value <= 8.0;
}

// "1.5;2" or "DP-1=1.5;HDMI-1=2": a factor per screen, by order or by name.
bool SaneScreenFactors(std::string_view text) {
  if (text.empty()) return false;
  while (!text.empty()) {
    const size_t semicolon = text.find(';');
    std::string_view item = text.substr(0, semicolon);
    text = semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
    if (item.empty()) continue;
    const size_t equals = item.find('=');
    if (!SaneFactor(equals == std::string_view::npos ? item : item.substr(equals + 1))) return false;
  }
  return true;
}

bool OneOf(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words) {
    if (text == word) return true;
  }
  return false;
}

bool SaneFontDpi(std::string_view text) {
  if (text.empty() || text.size() > 3) return false;
  int dpi = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    dpi = dpi * 10 + (c - '0');
  }
  return dpi >= 48 && dpi <= 480;
}

// Scaling a desktop may set for every program, kept when its value makes sense.
bool ScalingPreference(std::string_view name, std::string_view value) {
  if (name == "QT_SCALE_FACTOR") return SaneFactor(value);
  if (name == "QT_SCREEN_SCALE_FACTORS") return SaneScreenFactors(value);
  if (name == "QT_AUTO_SCREEN_SCALE_FACTOR" || name == "QT_ENABLE_HIGHDPI_SCALING") return OneOf(value, {"0", "1"});
  if (name == "QT_SCALE_FACTOR_ROUNDING_POLICY") {
    return OneOf(value, {"Round", "Ceil", "Floor", "RoundPreferFloor", "PassThrough"});
  }
  if (name == "QT_FONT_DPI") return SaneFontDpi(value);
  return false;
}

bool SteersQt(std::string_view name, std::string_view value) {
  if (ScalingPreference(name, value)) return false;
  // Qt's own switches, and QML's and the scene graph's, which Widgets may load.
  if (name.starts_with("QT_") || name.starts_with("QML_") || name.starts_with("QSG_")) return true;
  // An X session manager on another host only produces noise; the window takes no part.
  return name == "SESSION_MANAGER";
}

}  // namespace

void PrepareQtEnvironment(const std::string& platform) {
  std::vector<std::string> drop;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    if (SteersQt(text.substr(0, equals), text.substr(equals + 1))) drop.emplace_back(text.substr(0, equals));
  }
  for (const std::string& name : drop) unsetenv(name.c_str());
  setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
}
