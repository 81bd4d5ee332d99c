#include "app/headless.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QFileInfo>
#include <QLibraryInfo>

#include "config/config.h"
#include "report/output_sinks.h"
#include "report/report_run.h"

namespace {

// Without its platform plugin Qt would abort instead of opening a window.
bool QtPlatformPluginPresent(const char* file) {
  return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/" + file);
}

bool XServerAnswers() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0' || !QtPlatformPluginPresent("libqxcb.so")) return false;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  bool ok = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return ok;
}

bool WaylandCompositorAnswers() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  if (!QtPlatformPluginPresent("libqwayland-generic.so")) return false;
  std::string path = name;
  if (path[0] != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr) return false;
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace

bool DisplayAvailable() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  std::string_view platform = chosen != nullptr ? chosen : "";
  // A platform such as offscreen or vnc needs no display server of ours to check.
  if (!platform.empty() && !platform.starts_with("xcb") && !platform.starts_with("wayland")) return true;
  if (platform.starts_with("wayland")) return WaylandCompositorAnswers();
  if (platform.starts_with("xcb")) return XServerAnswers();
  return XServerAnswers() || WaylandCompositorAnswers();
}

int RunHeadless() {
  const std::string prefix = ComputeOutputPrefix();
  LoadConfig();
  ReportDisplay display;
  display.show_text = [](std::string_view report) {
    if (!Config.LogToStdOut) WriteStdOutText(report);
  };
  RunReport(Config, prefix, display);
  return 0;
}
