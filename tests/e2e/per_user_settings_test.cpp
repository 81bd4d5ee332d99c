// Settings and files per user: a program installed where its user can't write (no Tarvel.ini
// beside it) reads the user's own file and writes into the user's state folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file_io.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

using testing_support::Launch;
using testing_support::ProgramFolder;
using testing_support::RunProgram;

namespace {

constexpr char kFileAndStdOut[] = "[LogTo]\nScreen=0\nFile=1\nStdOut=1\n[SaveToFile]\nParams=1\n";

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

TEST(PerUserSettings, WhereSettingsAreReadAndFilesWritten) {
  struct Case {
    const char* name;
    bool file_beside;          // a Tarvel.ini beside the program (empty: defaults)
    bool user_file;            // the user's Tarvel.ini
    bool xdg_given;            // XDG_CONFIG_HOME and XDG_STATE_HOME set (else HOME's defaults)
    const char* state_value;   // XDG_STATE_HOME as given, when not the default
    size_t files_beside;       // output files beside the program
    size_t files_per_user;     // output files in the user's state folder
  };
  const Case cases[] = {
      {"the user's file under XDG folders", false, true, true, nullptr, 0, 2},
      {"the user's file under HOME's defaults", false, true, false, nullptr, 0, 2},
      // A file beside the program wins, even an empty one; the user's folders stay untouched.
      {"a file beside the program", true, true, true, nullptr, 2, 0},
      // Defaults: the window's report, printed as there is no display; no file.
      {"no file anywhere: defaults, nothing made", false, false, true, nullptr, 0, 0},
      // Not absolute: ignored, so HOME's default state folder is used.
      {"a relative state folder", false, true, true, "relative/state", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder program;
    testing_support::TempFolder home;
    ASSERT_FALSE(home.dir.empty());
    const std::string config_home = c.xdg_given ? home.dir + "config/" : home.dir + ".config/";
    const std::string state_default = c.xdg_given ? home.dir + "state/" : home.dir + ".local/state/";
    const bool state_ignored = c.state_value != nullptr;
    const std::string state_home = state_ignored ? home.dir + ".local/state/" : state_default;
    if (c.file_beside) program.WriteSettings(kFileAndStdOut);
    if (c.user_file) {
      std::filesystem::create_directories(config_home + "tarvel");
      ASSERT_TRUE(platform::WriteWholeFile(config_home + "tarvel/Tarvel.ini", kFileAndStdOut));
    }
    Launch launch;
    launch.argv = {program.program, "a"};
    launch.env = {"HOME=" + home.dir};
    if (c.xdg_given) {
      launch.env.push_back("XDG_CONFIG_HOME=" + home.dir + "config");
      launch.env.push_back(std::string("XDG_STATE_HOME=") + (state_ignored ? c.state_value : home.dir + "state"));
    }
    const auto result = RunProgram(program.program, launch);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("Param 1: a\r\n"), std::string::npos);
    EXPECT_EQ(program.OutputFiles().size(), c.files_beside);
    EXPECT_EQ(Names(state_home + "tarvel").size(), c.files_per_user);
    if (c.files_per_user == 0) EXPECT_FALSE(Exists(state_home)) << "a state folder made without need";
  }
}

// With the context on, it names the settings file and the output folder in use, and says so
// when the folder will not take the run's files: here a state folder under a file, which no
// user, not even root, can make or write into.
TEST(PerUserSettings, ContextNamesTheSettingsAndTheFolderAndWhatIsNotKept) {
  constexpr char kInsight[] = "[LogTo]\nScreen=0\nStdOut=1\n[Report]\nContext=1\nChanges=1\n";
  struct Case {
    const char* name;
    bool file_beside;
    const char* state_under_home;  // XDG_STATE_HOME under the home folder
    bool folder_refuses;
  };
  const Case cases[] = {
      {"beside the program", true, "state", false},
      {"the user's folders", false, "state", false},
      {"a state folder under a file", false, "file/state", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder program;
    testing_support::TempFolder home;
    ASSERT_FALSE(home.dir.empty());
    ASSERT_TRUE(platform::WriteWholeFile(home.dir + "file", "x"));
    std::string settings = program.dir + "Tarvel.ini";
    std::string folder = program.dir;
    if (c.file_beside) {
      program.WriteSettings(kInsight);
    } else {
      settings = home.dir + "config/tarvel/Tarvel.ini";
      folder = home.dir + c.state_under_home + "/tarvel/";
      std::filesystem::create_directories(home.dir + "config/tarvel");
      ASSERT_TRUE(platform::WriteWholeFile(settings, kInsight));
    }
    Launch launch;
    launch.argv = {program.program};
    launch.env = {"HOME=" + home.dir, "XDG_CONFIG_HOME=" + home.dir + "config",
                  "XDG_STATE_HOME=" + home.dir + c.state_under_home};
    const auto result = RunProgram(program.program, launch);
    EXPECT_EQ(result.exit_code, 0);
    const std::string told = "\r\nSettings: " + settings + "\r\nOutput folder: " + folder + "\r\n";
    EXPECT_NE(result.out.find(told), std::string::npos) << result.out;
    const std::string not_kept = "\r\nRecord: not kept: " + folder + ": Not a directory\r\n";
    EXPECT_EQ(result.out.find(not_kept) != std::string::npos, c.folder_refuses) << result.out;
    EXPECT_EQ(result.out.find(": not kept: ") != std::string::npos, c.folder_refuses) << result.out;
  }
}

// The files hold the whole environment: a state folder that is not the user's alone takes none,
// and says why; a folder is never made for another user (root run with the user's HOME).
TEST(PerUserSettings, AStateFolderOthersCanReadOrOwnTakesNoFile) {
  constexpr char kInsight[] = "[LogTo]\nScreen=0\nFile=1\nStdOut=1\n[SaveToFile]\nRecord=1\n[Report]\nContext=1\n";
  struct Case {
    const char* name;
    std::function<void(const std::string& state)> make;  // sets up the state folder's tarvel/
    const char* refused;                                  // the reason; nullptr: files written
    bool needs_root;
  };
  const Case cases[] = {
      {"made by the run", [](const std::string&) {}, nullptr, false},
      {"found private", [](const std::string& state) { mkdir((state + "tarvel").c_str(), 0700); }, nullptr, false},
      {"found readable by others",
       [](const std::string& state) {
         mkdir((state + "tarvel").c_str(), 0700);
         chmod((state + "tarvel").c_str(), 0755);
       },
       "open to other users", false},
      {"a link to a folder open to all",
       [](const std::string& state) {
         mkdir((state + "public").c_str(), 0700);
         chmod((state + "public").c_str(), 01777);
         (void)!symlink("public", (state + "tarvel").c_str());
       },
       "open to other users", false},
      {"made by another user, open to all",
       [](const std::string& state) {
         mkdir((state + "tarvel").c_str(), 0700);
         chmod((state + "tarvel").c_str(), 0777);
         (void)!chown((state + "tarvel").c_str(), 65534, 65534);
       },
       "belongs to another user", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && geteuid() != 0) continue;
    ProgramFolder program;
    testing_support::TempFolder home;
    ASSERT_FALSE(home.dir.empty());
    const std::string state = home.dir + "state/";
    ASSERT_EQ(mkdir(state.c_str(), 0700), 0);
    c.make(state);
    std::filesystem::create_directories(home.dir + "config/tarvel");
    ASSERT_TRUE(platform::WriteWholeFile(home.dir + "config/tarvel/Tarvel.ini", kInsight));
    Launch launch;
    launch.argv = {program.program};
    launch.env = {"HOME=" + home.dir, "XDG_CONFIG_HOME=" + home.dir + "config", "XDG_STATE_HOME=" + state};
    const auto result = RunProgram(program.program, launch);
    EXPECT_EQ(result.exit_code, 0);
    const std::string folder = state + "tarvel/";
    if (c.refused == nullptr) {
      EXPECT_NE(result.out.find("\r\nOutput folder: " + folder + "\r\n"), std::string::npos) << result.out;
      EXPECT_EQ(Names(folder).size(), 2u);
      continue;
    }
    const std::string why = std::string(" (not used: ") + c.refused + ")";
    EXPECT_NE(result.out.find("\r\nOutput folder: " + folder + why + "\r\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\r\nRecord: not kept: " + folder + ": not used: " + c.refused + "\r\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(Names(folder).size(), 0u) << "written into a folder not the user's alone";
  }
}

// Run as root with a user's HOME (sudo -E, su without -): the user's missing folders are not
// made, so none of them ends up root's.
TEST(PerUserSettings, ARootRunMakesNoFolderInAnotherUsersHome) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr char kFile[] = "[LogTo]\nScreen=0\nFile=1\nStdOut=1\n[Report]\nContext=1\n";
  ProgramFolder program;
  testing_support::TempFolder home;
  ASSERT_FALSE(home.dir.empty());
  std::filesystem::create_directories(home.dir + ".config/tarvel");
  ASSERT_TRUE(platform::WriteWholeFile(home.dir + ".config/tarvel/Tarvel.ini", kFile));
  ASSERT_EQ(chown(home.dir.c_str(), 65534, 65534), 0);
  Launch launch;
  launch.argv = {program.program};
  launch.env = {"HOME=" + home.dir};
  const auto result = RunProgram(program.program, launch);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.out.find(" (not used: " + home.dir + " belongs to another user)\r\n"), std::string::npos)
      << result.out;
  EXPECT_FALSE(Exists(home.dir + ".local"));
}

}  // namespace
