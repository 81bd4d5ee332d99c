// The window's part of the program is loaded only when a display is named, from memory or,
// without /proc, from a file of the user's own that is gone once loaded; where no display
// answers, the report goes to standard output as ever.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/window_part.h"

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

// Without /proc the part goes through a named file. In a temporary folder that another user
// can change (theirs, not sticky), they could rename a library of their own over that name
// between writing and loading: the part is put where only its user and the system can change
// names, and the library planted in a race never runs.
TEST(WindowPart, ALibraryRenamedOverThePartInAFolderOthersCanChangeNeverRuns) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own runtime needs /proc";
#endif
  TempFolder others;
  ASSERT_FALSE(others.dir.empty());
  if (chown(others.dir.c_str(), 65534, 65534) != 0 || chmod(others.dir.c_str(), 0777) != 0) {
    GTEST_SKIP() << "handing a folder to another user needs root";
  }
  // The other user: a copy of their library ready, renamed over each new file the moment the
  // folder tells of it.
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, others.dir.c_str(), IN_CREATE), 0);
  // On one processor, as the race is won most often: the rival runs the moment the file is made.
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  std::atomic<bool> done{false};
  std::thread rival([&] {
    int copies = 0;
    std::string ready;
    const auto make_ready = [&] {
      std::error_code ignored;
      ready = others.dir + ".planted-" + std::to_string(copies++);
      std::filesystem::copy_file(PLANTED_LIBRARY, ready, ignored);
    };
    make_ready();
    alignas(inotify_event) char events[4096];
    while (!done.load()) {
      pollfd wait{watch, POLLIN, 0};
      if (poll(&wait, 1, 50) <= 0) continue;
      const ssize_t got = read(watch, events, sizeof events);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len == 0 || std::string(event->name).rfind(".planted-", 0) == 0) continue;
        std::rename(ready.c_str(), (others.dir + event->name).c_str());
        make_ready();
      }
    }
  });
  std::string seen;
  for (int start = 0; start < 10; ++start) {
    ProgramFolder folder;
    Launch launch;
    launch.argv = {folder.program};
    launch.env = {"LD_DEBUG=libs", "DISPLAY=:987", "TMPDIR=" + others.dir};
    launch.hide_proc = true;
    const Result result = RunProgram(folder.program, launch, 30);
    if (result.exit_code == 125) {
      done = true;
      rival.join();
      close(watch);
      sched_setaffinity(0, sizeof before, &before);
      GTEST_SKIP() << "an empty /proc needs root";
    }
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, ExpectedReport(folder.program, {folder.program}, launch.env, ""));
    // Still loaded: from the system's temporary folder instead.
    EXPECT_NE(result.err.find("libQt6Widgets"), std::string::npos) << result.err.substr(0, 2000);
    seen += result.err;
  }
  done = true;
  rival.join();
  close(watch);
  sched_setaffinity(0, sizeof before, &before);
  EXPECT_EQ(seen.find("planted library ran"), std::string::npos) << seen.substr(0, 3000);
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

// The part's entry, loaded as the program loads it, takes only a table of its own version whose
// size covers every call, and calls nothing of one it refuses; where no display answers it
// returns at once, having called nothing either. Each table is made at exactly its stated size,
// so that a read past it shows under the address sanitizer.
TEST(WindowPart, EntryTakesOnlyATableItKnows) {
  void* part = dlopen(TARVEL_WINDOW_PART, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(part, nullptr) << dlerror();
  const auto entry = reinterpret_cast<TarvelWindowEntry>(dlsym(part, TARVEL_WINDOW_ENTRY));
  ASSERT_NE(entry, nullptr);
  static int calls = 0;
  const TarvelProgramCalls full{
      .version = TARVEL_WINDOW_SEAM_VERSION,
      .size = sizeof(TarvelProgramCalls),
      .session = nullptr,
      .program = "tarvel",
      .requested_bounds = [](void*, int*) { ++calls; },
      .start = [](void*, const TarvelWindowCalls*) { ++calls; },
      .closing = [](void*) { ++calls; },
      .detach = [](void*) { ++calls; },
      .finish_without_window = [](void*) { ++calls; },
      .launch_command = [](void*, void (*)(void*, const char*, size_t), void*) { ++calls; },
      .save_file = [](void*, const char*, size_t, const char*, size_t) { return ++calls, 0; }};
  struct Case {
    const char* name;
    uint32_t version;
    size_t size;
  };
  const Case cases[] = {
      {"another version", TARVEL_WINDOW_SEAM_VERSION + 1, sizeof full},
      {"an older, shorter table", TARVEL_WINDOW_SEAM_VERSION, offsetof(TarvelProgramCalls, save_file)},
      {"its own, where no display answers", TARVEL_WINDOW_SEAM_VERSION, sizeof full},
  };
  const char* display = std::getenv("DISPLAY");
  const std::optional<std::string> kept_display = display ? std::optional<std::string>(display) : std::nullopt;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::optional<std::string> kept_wayland = wayland ? std::optional<std::string>(wayland) : std::nullopt;
  setenv("DISPLAY", ":987", 1);
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(entry(nullptr), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls = 0;
    const std::unique_ptr<char[]> bytes(new char[c.size]);
    std::memcpy(bytes.get(), &full, c.size);
    auto* table = reinterpret_cast<TarvelProgramCalls*>(bytes.get());
    table->version = c.version;
    table->size = static_cast<uint32_t>(c.size);
    EXPECT_EQ(entry(table), 0);
    EXPECT_EQ(calls, 0);
  }
  if (kept_display) setenv("DISPLAY", kept_display->c_str(), 1);
  else unsetenv("DISPLAY");
  if (kept_wayland) setenv("WAYLAND_DISPLAY", kept_wayland->c_str(), 1);
}

}  // namespace
