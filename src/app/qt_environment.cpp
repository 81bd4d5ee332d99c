#include "app/qt_environment.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display_server.h"
#include "platform/message_bus.h"
#include "platform/variables.h"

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
  // fontconfig's debugging output goes to standard output, among the report.
  if (name == "FC_DEBUG") return true;
  // An X session manager on another host only produces noise; the window takes no part.
  return name == "SESSION_MANAGER";
}

// A bus address no library can connect to, refused at once: what a bus that stays silent is
// replaced by, so that nothing waits for it.
const char kNoBus[] = "disabled:";

// How long a bus may take to answer before it counts as silent: a live one answers within a
// millisecond.
constexpr std::chrono::milliseconds kBusBound{500};

// A path as a value in a D-Bus address.
std::string EscapedAddressValue(std::string_view path) {
  static const char kHex[] = "0123456789abcdef";
  std::string escaped;
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || std::string_view("-_/.\\*").find(c) != std::string_view::npos) {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 15];
    }
  }
  return escaped;
}

// The session bus where the D-Bus library looks for it, and the accessibility bus where Qt
// looks first: AT_SPI_BUS_ADDRESS (empty counts as unset), else the X root window's
// AT_SPI_BUS; the org.a11y.Bus service is only asked once the session bus has answered. A bus
// that takes a connection and says nothing is hidden: Qt would wait minutes on it, one
// timeout after another, before the window shows. A bus that answers stays.
void HideSilentBuses(const std::string& qt_platform) {
  std::optional<std::string> session = platform::Variable("DBUS_SESSION_BUS_ADDRESS");
  if (!session) {
    const std::string runtime_dir = platform::Variable("XDG_RUNTIME_DIR").value_or("");
    if (!runtime_dir.empty()) session = "unix:path=" + EscapedAddressValue(runtime_dir + "/bus");
  }
  if (session && platform::MessageBusStaysSilent(*session, kBusBound)) {
    platform::SetVariable("DBUS_SESSION_BUS_ADDRESS", kNoBus);
  }
  std::string accessibility = platform::Variable("AT_SPI_BUS_ADDRESS").value_or("");
  if (accessibility.empty() && qt_platform == "xcb") {
    accessibility = platform::AskXServer(platform::Variable("DISPLAY").value_or(""), kBusBound).accessibility_bus;
  }
  if (!accessibility.empty() && platform::MessageBusStaysSilent(accessibility, kBusBound)) {
    platform::SetVariable("AT_SPI_BUS_ADDRESS", kNoBus);
  }
}

}  // namespace

void PrepareQtEnvironment(const std::string& qt_platform) {
  platform::DropVariables(SteersQt);
  platform::SetVariable("QT_QPA_PLATFORM", qt_platform);
  HideSilentBuses(qt_platform);
}
