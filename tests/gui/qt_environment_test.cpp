/*
 * Puts one variable at a time into the process environment, runs PrepareQtEnvironment("xcb") over
 * it and reads back what is left. A kept case must come out with its value unchanged, the others
 * must be gone altogether. Each pass removes its variable again, since the table lists some names
 * several times with different values.
 */
#include "app/qt_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct Case {
  const char* name;
  const char* value;
  bool kept;
};

// What a launcher could steer Qt with goes; the desktop's sane scaling stays.
const Case kCases[] = {
    {"QT_QPA_PLATFORM", "vnc", false},
    {"QT_QPA_PLATFORM_PLUGIN_PATH", "/tmp/p", false},
    {"QT_PLUGIN_PATH", "/tmp/p", false},
    {"QT_DEBUG_PLUGINS", "1", false},
    {"QT_FATAL_WARNINGS", "1", false},
    {"QT_LOGGING_RULES", "*=true", false},
    {"QT_STYLE_OVERRIDE", "fusion", false},
    {"QT_IM_MODULE", "evil", false},
    {"QML_IMPORT_PATH", "/tmp/q", false},
    {"SESSION_MANAGER", "local/far:@/tmp/.ICE-unix/1", false},
    {"QT_SCALE_FACTOR", "1.5", true},
    {"QT_SCALE_FACTOR", "-1", false},
    {"QT_SCALE_FACTOR", "1e308", false},
    {"QT_SCALE_FACTOR", "nan", false},
    {"QT_SCREEN_SCALE_FACTORS", "DP-1=2;HDMI-1=1.25;", true},
    {"QT_SCREEN_SCALE_FACTORS", "1;0", false},
    {"QT_AUTO_SCREEN_SCALE_FACTOR", "0", true},
    {"QT_ENABLE_HIGHDPI_SCALING", "yes", false},
    {"QT_SCALE_FACTOR_ROUNDING_POLICY", "PassThrough", true},
    {"QT_FONT_DPI", "144", true},
    {"QT_FONT_DPI", "0", false},
    {"DISPLAY", ":0", true},
    {"XDG_CURRENT_DESKTOP", "KDE", true},
};

TEST(QtEnvironment, KeepsOnlyWhatCannotSteerQt) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    setenv(c.name, c.value, 1);
    PrepareQtEnvironment("xcb");
    const char* left = std::getenv(c.name);
    // Tested before the kept flag: the table marks this name as not kept, yet it must not vanish
    // either, as "vnc" has to give way to the platform passed in.
    if (std::string(c.name) == "QT_QPA_PLATFORM") {
      EXPECT_STREQ(left, "xcb");
    } else if (c.kept) {
      EXPECT_STREQ(left, c.value);
    } else {
      EXPECT_EQ(left, nullptr);
    }
    unsetenv(c.name);
  }
}

}  // namespace
