#include "app/qt_environment.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

// Scaling a desktop may set for every program; anything else starting with QT_ is dropped.
constexpr std::string_view kScaleFactor = "QT_SCALE_FACTOR";

bool SaneScaleFactor(const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(value) && value >= 0.25 && value <= 8.0;
}

bool SteersQt(std::string_view name, const char* value) {
  if (name == kScaleFactor) return !SaneScaleFactor(value);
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
    if (SteersQt(text.substr(0, equals), *entry + equals + 1)) drop.emplace_back(text.substr(0, equals));
  }
  for (const std::string& name : drop) unsetenv(name.c_str());
  setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
}
