// The copied command for a program started by a plain name, as a desktop entry starts it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/file_io.h"
#include "platform/launch_context.h"
#include "platform/process_start.h"

namespace {

// readlink writes no terminating zero, so the path is cut to the length it returns. A failure
// gives an empty string, on which the test skips itself.
std::string OwnPath() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  return n > 0 ? path.substr(0, static_cast<size_t>(n)) : std::string();
}

TEST(LaunchCommand, RepeatsThePlainNameWhenEnvFindsTheSameProgram) {
  const std::string own = OwnPath();
  if (own.empty()) GTEST_SKIP() << "no /proc";
  const std::string folder = platform::DirectoryOf(own);
  // Cutting off the folder leaves the plain name only because the folder keeps its closing slash.
  const std::string name = own.substr(folder.size());
  const char* old_path = std::getenv("PATH");
  // Copied because setenv below may invalidate the pointer that getenv returned.
  const std::string kept = old_path == nullptr ? std::string() : old_path;
  char* old_directory = getcwd(nullptr, 0);
  ASSERT_NE(old_directory, nullptr);
  const struct {
    std::string given;
    std::string path_variable;
    std::string directory;
    std::string ending;  // of the copied line
  } cases[] = {
      {name, "/nowhere:" + folder, "/", " " + name},
      {name, "/nowhere", "/", " " + own + "  # env can't repeat: the name it was started as, " + name},
      {"./" + name, "/nowhere", folder, " ./" + name},
      {"./" + name, "/nowhere", "/", " " + own + "  # env can't repeat: the name it was started as, ./" + name},
      {own, "/nowhere", "/", " " + own},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given + " with PATH=" + c.path_variable + " in " + c.directory);
    // PATH and the directory belong to the whole process, so both are put back after the loop for
    // the tests that follow.
    setenv("PATH", c.path_variable.c_str(), 1);
    ASSERT_EQ(chdir(c.directory.c_str()), 0);
    const char* argv[] = {c.given.c_str(), nullptr};
    const platform::ProcessLaunch launch = platform::CaptureLaunch(1, argv);
    const std::string line = platform::LaunchCommandForShell(launch);
    EXPECT_TRUE(line.ends_with(c.ending)) << line;
  }
  EXPECT_EQ(chdir(old_directory), 0);
  std::free(old_directory);
  // A variable that was unset is removed again, since an empty PATH is not the same as none.
  if (old_path == nullptr) {
    unsetenv("PATH");
  } else {
    setenv("PATH", kept.c_str(), 1);
  }
}

}  // namespace
