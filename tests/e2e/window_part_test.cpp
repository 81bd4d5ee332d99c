// The window's part of the program is loaded only when a display is named, from memory or,
// without /proc, from a file of the user's own that is gone once loaded; where no display
// answers, the report goes to standard output as ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/expected_report.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

using testing_support::ExpectedReport;
using testing_support::Launch;
using testing_support::ProgramFolder;
using testing_support::Result;
using testing_support::RunProgram;
using testing_support::TempFolder;

namespace {

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(WindowPart, LoadedOnlyWhenADisplayIsNamedAndGoneWithoutATrace) {
  struct Case {
    const char* name;
    std::vector<std::string> display;  // the display variables of the launch
    bool hide_proc;
    bool loaded;
  };
  const Case cases[] = {
      {"no display", {}, false, false},
      {"empty display variables", {"DISPLAY=", "WAYLAND_DISPLAY="}, false, false},
      // No server listens there: the part is loaded, finds no display and the report goes out.
      {"an X display nobody serves", {"DISPLAY=:987"}, false, true},
      {"a Wayland display nobody serves", {"WAYLAND_DISPLAY=/nonexistent/wayland-0"}, false, true},
      {"an X display nobody serves, no /proc", {"DISPLAY=:987"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#if defined(__SANITIZE_ADDRESS__)
    if (c.hide_proc) continue;  // the sanitizers' own runtime needs /proc
#endif
    ProgramFolder folder;
    TempFolder temporary;
    ASSERT_FALSE(temporary.dir.empty());
    Launch launch;
    launch.argv = {folder.program, "a b"};
    // The dynamic loader names on standard error every library it loads.
    launch.env = {"LD_DEBUG=libs", "TMPDIR=" + temporary.dir};
    for (const std::string& variable : c.display) launch.env.push_back(variable);
    launch.hide_proc = c.hide_proc;
    const Result result = RunProgram(folder.program, launch, 30);
    if (result.exit_code == 125) GTEST_SKIP() << "an empty /proc needs root";
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, ExpectedReport(folder.program + " \"a b\"", {folder.program, "a b"}, launch.env, ""));
    EXPECT_EQ(result.err.find("libQt6Widgets") != std::string::npos, c.loaded) << result.err.substr(0, 2000);
    EXPECT_EQ(Entries(temporary.dir), std::vector<std::string>{});
  }
}

// A stand-in asked to keep the report out of the window (a compiler's, a script's) shows none
// and loads nothing of it, whatever display the launcher names: the program it stands in for
// takes its place at once.
TEST(WindowPart, AStandInWithoutTheReportShownLoadsNoWindow) {
  ProgramFolder folder;
  folder.WriteSettings("[LogTo]\nScreen=0\n[Forward]\nProgram=/bin/echo\n");
  Launch launch;
  launch.argv = {folder.program, "a b"};
  launch.env = {"LD_DEBUG=libs", "DISPLAY=:987", "WAYLAND_DISPLAY=/nonexistent/wayland-0"};
  const Result result = RunProgram(folder.program, launch, 30);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "a b\n");
  EXPECT_EQ(result.err.find("libQt6Widgets"), std::string::npos) << result.err.substr(0, 2000);
}

}  // namespace
