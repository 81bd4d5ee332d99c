#include "app/display_probe.h"

#include <cstdlib>

#include <QFileInfo>
#include <QLibraryInfo>

#include "platform/display_server.h"

namespace {

// Without its platform plugin Qt would abort instead of opening a window.
bool QtPlatformPluginPresent(const char* file) {
  return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/" + file);
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::optional<std::string> ChooseQtPlatform() {
  if (QtPlatformPluginPresent("libqxcb.so") && platform::XServerAnswers(Variable("DISPLAY"))) return "xcb";
  if (QtPlatformPluginPresent("libqwayland-generic.so") &&
      platform::WaylandCompositorAnswers(Variable("WAYLAND_DISPLAY"), Variable("XDG_RUNTIME_DIR"))) {
    return "wayland";
  }
  return std::nullopt;
}
