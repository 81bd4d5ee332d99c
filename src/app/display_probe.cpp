#include "app/display_probe.h"

#include <chrono>
#include <utility>

#include <QFileInfo>
#include <QLibraryInfo>

#include "platform/display_server.h"
#include "platform/variables.h"

namespace {

// A local display server answers within milliseconds, a forwarded one within a few round trips; one
// that has not answered by then is hung, or a forward whose other end is gone.
constexpr std::chrono::milliseconds kDisplayBound{2000};

// Without its platform plugin Qt would abort instead of opening a window.
bool QtPlatformPluginPresent(const char* file) {
  return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/" + file);
}

std::string Variable(const char* name) { return platform::Variable(name).value_or(""); }

}  // namespace

QtPlatformChoice ChooseQtPlatform() {
  if (QtPlatformPluginPresent("libqxcb.so")) {
    platform::XServerAnswer x = platform::AskXServer(Variable("DISPLAY"), kDisplayBound);
    if (x.usable) return {"xcb", std::move(x.hold)};
  }
  if (QtPlatformPluginPresent("libqwayland-generic.so") &&
      platform::WaylandCompositorAnswers(Variable("WAYLAND_DISPLAY"), Variable("XDG_RUNTIME_DIR"), kDisplayBound)) {
    return {"wayland", {}};
  }
  return {};
}
