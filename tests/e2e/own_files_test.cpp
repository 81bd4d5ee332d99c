// Where a run's own files go: the program's folder as it was really started (through the
// dynamic loader, from memory), and runs that meet in one millisecond in one folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/file_io.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "text/time_stamp.h"

using testing_support::Launch;
using testing_support::ProgramFolder;
using testing_support::Result;
using testing_support::RunProgram;
using testing_support::StartedBy;

namespace {

constexpr char kAllOn[] =
    "[LogTo]\r\nScreen=0\r\nFile=1\r\nStdOut=1\r\n"
    "[SaveToFile]\r\nParams=1\r\nEnvironment=1\r\nStdInput=1\r\n";
constexpr const char* kSuffixes[] = {"_ENV.txt", "_LOG.txt", "_PAR.txt", "_SIN.txt"};

bool IsSideFile(const std::string& name) {
  return name.size() == 27 && std::any_of(std::begin(kSuffixes), std::end(kSuffixes),
                                          [&](const char* suffix) { return name.ends_with(suffix); });
}

std::vector<std::string> SideFiles(const ProgramFolder& folder) {
  std::vector<std::string> names = folder.OutputFiles();
  std::erase_if(names, [](const std::string& name) { return !IsSideFile(name); });
  return names;
}

TEST(OwnFiles, FolderIsTheProgramsOwnHoweverItWasStarted) {
  struct Case {
    const char* name;
    StartedBy started_by;
    bool in_own_root;           // the program folder is also "/" for the program
    const char* param0_prefix;  // "" for the program's own path
    size_t side_files;
  };
  const Case cases[] = {
      {"through the dynamic loader", StartedBy::DynamicLoader, false, "", 4},
      // From memory the program has no folder: nothing read from "/" and nothing written there.
      {"from an in-memory file", StartedBy::MemoryFile, true, "/memfd:tarvel", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    folder.WriteSettings(kAllOn);
    Launch launch;
    launch.argv = {"./tarvel", "a"};
    launch.env = {"K=v"};
    launch.stdin_text = "in\n";
    launch.started_by = c.started_by;
    if (c.in_own_root) launch.root_folder = folder.dir;
    const Result result = RunProgram(folder.program, launch);
    if (result.exit_code == 125) GTEST_SKIP() << "a root of its own needs root";
    EXPECT_EQ(result.exit_code, 0);
    const std::string param0 = c.param0_prefix[0] != '\0' ? c.param0_prefix : folder.program;
    EXPECT_NE(result.out.find("* Params:\r\nParam 0: " + param0), std::string::npos)
        << result.out.substr(0, 200);
    EXPECT_NE(result.out.find("Param 1: a\r\n* Environment:\r\nK=v\r\n"), std::string::npos);
    EXPECT_EQ(SideFiles(folder).size(), c.side_files);
  }
}

// Runs whose clocks stand still at one millisecond (a preloaded clock), in one folder with every
// side file on, some with files already under the first stamp's names.
struct ClashCase {
  const char* name;
  int runs;
  std::vector<std::string> planted_files;  // names under the clock's stamp, holding "older"
  bool planted_link;                       // and a link under its log name, to a file outside
};

class StampClash : public ::testing::Test {
 protected:
  static constexpr char kClockStamp[] = "20261215_061503_042";
};

TEST_F(StampClash, EveryRunGetsAStampOfItsOwnAndNothingIsLost) {
  const ClashCase cases[] = {
      {"50 runs in the same millisecond", 50, {}, false},
      {"an older file under one of the stamp's names", 1, {"_PAR.txt"}, false},
      {"a link under one of the stamp's names", 1, {}, true},
  };
  for (const ClashCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    folder.WriteSettings(kAllOn);
    std::map<std::string, std::string> planted;
    for (const std::string& suffix : c.planted_files) {
      planted[kClockStamp + suffix] = "older";
      ASSERT_TRUE(platform::WriteWholeFile(folder.dir + kClockStamp + suffix, "older"));
    }
    const std::string victim = folder.dir + "victim";
    if (c.planted_link) {
      ASSERT_TRUE(platform::WriteWholeFile(victim, "kept"));
      ASSERT_EQ(symlink(victim.c_str(), (folder.dir + kClockStamp + "_LOG.txt").c_str()), 0);
    }

    std::vector<Result> results(static_cast<size_t>(c.runs));
    std::vector<std::thread> starters;
    for (int run = 0; run < c.runs; ++run) {
      starters.emplace_back([&, run] {
        Launch launch;
        launch.argv = {"./tarvel", "run-" + std::to_string(run)};
        launch.env = {"LD_PRELOAD=" FIXED_CLOCK_LIBRARY, "TZ=UTC", "ASAN_OPTIONS=verify_asan_link_order=0",
                      "RUN=" + std::to_string(run)};
        launch.stdin_text = "input of run " + std::to_string(run) + "\n";
        results[static_cast<size_t>(run)] = RunProgram(folder.program, launch, 120);
      });
    }
    for (std::thread& starter : starters) starter.join();
    for (const Result& result : results) EXPECT_EQ(result.exit_code, 0);

    // Group the side files by stamp: each stamp one run's four files, each run one stamp.
    std::map<std::string, std::vector<std::string>> by_stamp;
    for (const std::string& name : SideFiles(folder)) {
      if (planted.count(name) == 0 && !(c.planted_link && name == std::string(kClockStamp) + "_LOG.txt")) {
        by_stamp[name.substr(0, 19)].push_back(name.substr(19));
      }
    }
    EXPECT_EQ(by_stamp.size(), static_cast<size_t>(c.runs));
    std::set<int> runs_seen;
    for (const auto& [stamp, suffixes] : by_stamp) {
      SCOPED_TRACE(stamp);
      ASSERT_EQ(suffixes, (std::vector<std::string>{"_ENV.txt", "_LOG.txt", "_PAR.txt", "_SIN.txt"}));
      const std::string params = folder.Read(stamp + "_PAR.txt");
      const size_t at = params.find("\r\nrun-");
      ASSERT_NE(at, std::string::npos);
      const int run = std::stoi(params.substr(at + 6));
      EXPECT_TRUE(runs_seen.insert(run).second) << "run " << run << " has two stamps";
      const std::string id = std::to_string(run);
      EXPECT_EQ(params, folder.program + "\r\nrun-" + id + "\r\n");
      EXPECT_NE(folder.Read(stamp + "_ENV.txt").find("RUN=" + id + "\r\n"), std::string::npos);
      EXPECT_EQ(folder.Read(stamp + "_SIN.txt"), "input of run " + id + "\r\n");
      EXPECT_EQ(folder.Read(stamp + "_LOG.txt"), results[static_cast<size_t>(run)].out);
    }
    for (const auto& [name, bytes] : planted) EXPECT_EQ(folder.Read(name), bytes) << name;
    if (c.planted_link) {
      struct stat info {};
      EXPECT_EQ(lstat((folder.dir + kClockStamp + "_LOG.txt").c_str(), &info), 0);
      EXPECT_TRUE(S_ISLNK(info.st_mode));
      EXPECT_EQ(folder.Read("victim"), "kept");
    }
  }
}

// Runs one after another under a clock that stands still: each finds the stamp free of claims
// (the one before has ended), so only the files already under it can move it on. Every kind of
// side file counts, the insight's too.
TEST_F(StampClash, NoRunReplacesAnEarlierRunsFileOfAnyKind) {
  constexpr char kEveryFile[] =
      "[LogTo]\r\nScreen=0\r\nFile=1\r\nStdOut=1\r\n"
      "[SaveToFile]\r\nParams=1\r\nEnvironment=1\r\nStdInput=1\r\nContext=1\r\nRecord=1\r\n";
  constexpr char kInsightFilesOnly[] = "[LogTo]\r\nScreen=0\r\n[SaveToFile]\r\nContext=1\r\nRecord=1\r\n";
  constexpr char kRecordOnly[] = "[LogTo]\r\nScreen=0\r\n[SaveToFile]\r\nRecord=1\r\n";
  const std::vector<std::string> every = {"_CTX.txt", "_ENV.txt", "_LOG.txt", "_PAR.txt", "_RUN.json", "_SIN.txt"};
  struct Case {
    const char* name;
    std::vector<const char*> settings;  // one per run, in order
    std::vector<std::vector<std::string>> files;  // the suffixes each run leaves
  };
  const Case cases[] = {
      {"two runs with every file", {kEveryFile, kEveryFile}, {every, every}},
      {"the insight's files, then every file", {kInsightFilesOnly, kEveryFile}, {{"_CTX.txt", "_RUN.json"}, every}},
      {"a record, then every file", {kRecordOnly, kEveryFile}, {{"_RUN.json"}, every}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    for (size_t run = 0; run < c.settings.size(); ++run) {
      folder.WriteSettings(c.settings[run]);
      Launch launch;
      launch.argv = {"./tarvel", "run-" + std::to_string(run)};
      launch.env = {"LD_PRELOAD=" FIXED_CLOCK_LIBRARY, "TZ=UTC", "ASAN_OPTIONS=verify_asan_link_order=0"};
      launch.stdin_text = "input of run " + std::to_string(run) + "\n";
      EXPECT_EQ(RunProgram(folder.program, launch, 120).exit_code, 0);
    }
    // Each run's record names its parameter: the stamp it holds is that run's.
    std::map<std::string, std::vector<std::string>> by_stamp;
    for (const std::string& name : folder.OutputFiles()) by_stamp[name.substr(0, 19)].push_back(name.substr(19));
    ASSERT_EQ(by_stamp.size(), c.settings.size());
    size_t files = 0;
    for (const auto& [stamp, suffixes] : by_stamp) {
      SCOPED_TRACE(stamp);
      const std::string record = folder.Read(stamp + "_RUN.json");
      const size_t at = record.find("\"run-");
      ASSERT_NE(at, std::string::npos);
      const size_t run = static_cast<size_t>(std::stoi(record.substr(at + 5)));
      ASSERT_LT(run, c.files.size());
      EXPECT_EQ(suffixes, c.files[run]);
      files += suffixes.size();
    }
    EXPECT_EQ(by_stamp.begin()->first, kClockStamp);
    size_t expected = 0;
    for (const auto& run_files : c.files) expected += run_files.size();
    EXPECT_EQ(files, expected);
  }
}

// Every stamp the run may move to already has a file (of one kind or another): the run has no
// prefix, so it writes no side file at all, neither beside the program nor, under bare suffixes,
// in the launcher's working directory; the report still reaches standard output.
TEST_F(StampClash, NoFreeStampMeansNoSideFiles) {
  constexpr char kEveryFile[] =
      "[LogTo]\r\nScreen=0\r\nFile=1\r\nStdOut=1\r\n"
      "[SaveToFile]\r\nParams=1\r\nEnvironment=1\r\nStdInput=1\r\nContext=1\r\nRecord=1\r\n";
  constexpr const char* kKinds[] = {"_PAR.txt", "_ENV.txt", "_SIN.txt", "_LOG.txt", "_CTX.txt", "_RUN.json"};
  ProgramFolder folder;
  folder.WriteSettings(kEveryFile);
  text::LocalTime time{.year = 2026, .month = 12, .day = 15, .hour = 6, .minute = 15, .second = 3, .millisecond = 42};
  ASSERT_EQ(text::FormatTimeStamp(time), kClockStamp);
  std::vector<std::string> planted;
  for (size_t i = 0; i < 1000; ++i, time = text::NextMillisecond(time)) {
    planted.push_back(text::FormatTimeStamp(time) + kKinds[i % std::size(kKinds)]);
    ASSERT_TRUE(platform::WriteWholeFile(folder.dir + planted.back(), "older"));
  }
  std::sort(planted.begin(), planted.end());
  testing_support::TempFolder launcher_folder;
  ASSERT_FALSE(launcher_folder.dir.empty());
  const std::string user_log = launcher_folder.dir + "_LOG.txt";
  ASSERT_TRUE(platform::WriteWholeFile(user_log, "the user's own"));

  Launch launch;
  launch.argv = {"./tarvel", "a"};
  launch.env = {"LD_PRELOAD=" FIXED_CLOCK_LIBRARY, "TZ=UTC", "ASAN_OPTIONS=verify_asan_link_order=0"};
  launch.stdin_text = "in\n";
  launch.working_folder = launcher_folder.dir;
  const Result result = RunProgram(folder.program, launch, 120);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.out.find("Param 1: a\r\n"), std::string::npos);
  EXPECT_TRUE(result.out.ends_with("* StdIn:\r\nin\r\n"));
  EXPECT_EQ(folder.OutputFiles(), planted);
  std::string kept;
  platform::ReadWholeFile(user_log, kept);
  EXPECT_EQ(kept, "the user's own");
  std::vector<std::string> in_launcher_folder;
  for (const auto& entry : std::filesystem::directory_iterator(launcher_folder.dir)) {
    in_launcher_folder.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(in_launcher_folder, std::vector<std::string>{"_LOG.txt"});
}

}  // namespace
