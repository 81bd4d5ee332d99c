// The output folder of the built program over many launches: [SaveToFile] Keep removes the
// oldest launches' files and nothing else, and the launch index beside the records is made
// anew whatever stands under its name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "text/launch_index.h"

using testing_support::Launch;
using testing_support::ProgramFolder;
using testing_support::RunProgram;

namespace {

// Every side file, Changes, and keep (a line of [SaveToFile]) when given.
std::string EveryFile(const std::string& keep = "") {
  return "[LogTo]\r\nScreen=0\r\nFile=1\r\nStdOut=1\r\n[Report]\r\nChanges=1\r\n"
         "[SaveToFile]\r\nParams=1\r\nEnvironment=1\r\nStdInput=1\r\nContext=1\r\nRecord=1\r\n" +
         keep;
}
constexpr const char* kKinds[] = {"_CTX.txt", "_ENV.txt", "_LOG.txt", "_PAR.txt", "_RUN.json", "_SIN.txt"};

std::string RunOnce(const ProgramFolder& program, const std::string& param) {
  Launch launch;
  launch.argv = {program.program, param};
  launch.env = {"A=1"};
  launch.stdin_text = "in\n";
  return RunProgram(program.program, launch).out;
}

// stamp: the suffixes of its regular files there, in order.
std::map<std::string, std::vector<std::string>> Launches(const ProgramFolder& program) {
  std::map<std::string, std::vector<std::string>> launches;
  for (const std::string& name : program.OutputFiles()) {
    struct stat status {};
    if (lstat((program.dir + name).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    for (const char* kind : kKinds) {
      if (name.size() == 19 + std::string(kind).size() && name.ends_with(kind) && name[8] == '_' && name[15] == '_') {
        launches[name.substr(0, 19)].push_back(kind);
      }
    }
  }
  return launches;
}

bool IsLink(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Every launch beyond the newest N goes with all six kinds of its files; whatever else stands
// in the folder (a user's files, other suffixes, folders, links under a launch's names, a
// FIFO) stays as it is, and no link is followed.
TEST(KeptLaunches, TheOldestGoWholeAndNothingElse) {
  ProgramFolder program;
  program.WriteSettings(EveryFile("Keep=2\r\n"));
  testing_support::TempFolder elsewhere;
  const std::string target = elsewhere.dir + "precious_RUN.json";
  platform::WriteWholeFile(target, "precious");
  const std::string in_folder_target = program.dir + "notes.txt";
  const std::map<std::string, std::string> user_files = {
      {"notes.txt", "mine"},
      {"19990101_000000_000_PAR.txt.bak", "a backup"},
      {"19990101_000000_000.txt", "no suffix of ours"},
      {"x19990101_000000_000_LOG.txt", "a longer name"},
      {"19990101_000000_000_par.txt", "another case"},
  };
  for (const auto& [name, bytes] : user_files) platform::WriteWholeFile(program.dir + name, bytes);
  ASSERT_EQ(mkdir((program.dir + "19990101_000000_001_PAR.txt").c_str(), 0700), 0);
  ASSERT_EQ(symlink(target.c_str(), (program.dir + "19990101_000000_002_RUN.json").c_str()), 0);
  ASSERT_EQ(symlink(in_folder_target.c_str(), (program.dir + "19990101_000000_002_LOG.txt").c_str()), 0);
  ASSERT_EQ(symlink("/nowhere", (program.dir + "19990101_000000_002_CTX.txt").c_str()), 0);
  ASSERT_EQ(mkfifo((program.dir + "19990101_000000_003_SIN.txt").c_str(), 0600), 0);
  // An older launch's files, as a run made them: they go first.
  platform::WriteWholeFile(program.dir + "19990101_000000_004_PAR.txt", "old\r\n");
  platform::WriteWholeFile(program.dir + "19990101_000000_004_RUN.json", "{}");

  std::vector<std::map<std::string, std::vector<std::string>>> seen;
  for (const char* param : {"one", "two", "three", "four"}) {
    RunOnce(program, param);
    seen.push_back(Launches(program));
  }
  const std::vector<std::string> every(std::begin(kKinds), std::end(kKinds));
  // The first run keeps itself and the old launch; every run after keeps itself and the one before.
  ASSERT_EQ(seen[0].size(), 2u);
  EXPECT_EQ(seen[0].begin()->first, "19990101_000000_004");
  for (size_t i = 1; i < seen.size(); ++i) {
    ASSERT_EQ(seen[i].size(), 2u) << i;
    for (const auto& [stamp, kinds] : seen[i]) EXPECT_EQ(kinds, every) << stamp;
    EXPECT_EQ(seen[i].begin()->first, std::prev(seen[i - 1].end())->first) << "the newer of the last two stays";
  }
  for (const auto& [name, bytes] : user_files) EXPECT_EQ(program.Read(name), bytes) << name;
  EXPECT_TRUE(std::filesystem::is_directory(program.dir + "19990101_000000_001_PAR.txt"));
  for (const char* link : {"19990101_000000_002_RUN.json", "19990101_000000_002_LOG.txt", "19990101_000000_002_CTX.txt"}) {
    EXPECT_TRUE(IsLink(program.dir + link)) << link;
  }
  std::string bytes;
  EXPECT_EQ(platform::ReadWholeFile(target, bytes), platform::FileRead::kRead);
  EXPECT_EQ(bytes, "precious");
  EXPECT_TRUE(std::filesystem::is_fifo(program.dir + "19990101_000000_003_SIN.txt"));
  EXPECT_TRUE(std::filesystem::is_regular_file(program.dir + std::string(text::kLaunchIndexFileName)));
}

// Without Keep, or with a value that keeps nothing out, every launch stays, as before the key.
TEST(KeptLaunches, EveryLaunchStaysUnlessKeepSaysOtherwise) {
  for (const char* keep : {"", "Keep=0\r\n", "Keep=-3\r\n", "Keep=x\r\n", "Keep=\r\n"}) {
    SCOPED_TRACE(keep);
    ProgramFolder program;
    program.WriteSettings(EveryFile(keep));
    for (const char* param : {"one", "two", "three"}) RunOnce(program, param);
    const auto launches = Launches(program);
    EXPECT_EQ(launches.size(), 3u);
    for (const auto& [stamp, kinds] : launches) EXPECT_EQ(kinds.size(), 6u) << stamp;
  }
}

std::string ComparedWith(const std::string& report) {
  const size_t at = report.find("Compared with: ");
  if (at == std::string::npos) return {};
  return report.substr(at + 15, report.find_first_of(",\r", at) - at - 15);
}

std::string NewestRecord(const ProgramFolder& program) {
  std::string newest;
  for (const std::string& name : program.OutputFiles()) {
    if (name.ends_with("_RUN.json")) newest = std::max(newest, name);
  }
  return newest;
}

// Whatever stands under the index's name, the launch after compares with the launch before, and
// where a file can be put in its place the index is made anew, naming every record.
TEST(KeptLaunches, AHostileIndexIsMadeAnew) {
  const std::string index_name(text::kLaunchIndexFileName);
  const struct {
    const char* what;
    std::function<void(const std::string& path)> plant;
    bool replaced;  // a good index stands there afterwards
  } cases[] = {
      {"odd bytes", [](const std::string& p) { platform::WriteWholeFile(p, std::string("\0\xff\r\n\x1b[2J", 7)); }, true},
      {"another version", [](const std::string& p) { platform::WriteWholeFile(p, "tarvel-launch-index 7\n"); }, true},
      {"a path in it",
       [](const std::string& p) {
         platform::WriteWholeFile(p, "tarvel-launch-index 1\nR\t../../etc/passwd_RUN.json\tx\t9\t\t\t\t\n");
       },
       true},
      {"too large", [](const std::string& p) { platform::WriteWholeFile(p, std::string((size_t{9} << 20), 'R')); }, true},
      {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, true},
      {"a link into /proc", [](const std::string& p) { symlink("/proc/self/pagemap", p.c_str()); }, true},
      {"a folder", [](const std::string& p) { mkdir(p.c_str(), 0700); }, false},
      {"gone", [](const std::string& p) { unlink(p.c_str()); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder program;
    program.WriteSettings(EveryFile());
    RunOnce(program, "one");
    RunOnce(program, "two");
    const std::string before = NewestRecord(program);
    const std::string path = program.dir + index_name;
    unlink(path.c_str());
    c.plant(path);
    const std::string report = RunOnce(program, "three");
    EXPECT_EQ(ComparedWith(report), before) << report;
    std::string bytes;
    const bool read = platform::ReadWholeFile(path, bytes, text::kMaxIndexBytes) == platform::FileRead::kRead;
    EXPECT_EQ(read, c.replaced);
    if (!c.replaced) continue;
    const auto entries = text::ReadLaunchIndex(bytes);
    ASSERT_TRUE(entries) << bytes;
    EXPECT_EQ(entries->size(), 3u);
    EXPECT_EQ(entries->back().file_name, NewestRecord(program));  // appended last
    EXPECT_EQ(entries->back().command, program.program + " three");
  }
}

// A stale index: a record it names is gone, and a newer one (a Record-only launch's) is not in
// it. The launch after compares with that newer one, and the index names what is there.
TEST(KeptLaunches, AStaleIndexIsBroughtUpToDate) {
  ProgramFolder program;
  program.WriteSettings(EveryFile());
  RunOnce(program, "one");
  RunOnce(program, "two");
  // The record goes later than the index was written: within the same tick of the file
  // system's clock the index cannot tell, as the guide says, so the index is dated back.
  const struct timespec back[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, {.tv_sec = time(nullptr) - 2, .tv_nsec = 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (program.dir + std::string(text::kLaunchIndexFileName)).c_str(), back, 0), 0);
  unlink((program.dir + NewestRecord(program)).c_str());
  program.WriteSettings("[LogTo]\r\nScreen=0\r\nStdOut=0\r\n[SaveToFile]\r\nRecord=1\r\n");
  RunOnce(program, "record only");
  const std::string record_only = NewestRecord(program);
  program.WriteSettings(EveryFile());
  const std::string report = RunOnce(program, "four");
  EXPECT_EQ(ComparedWith(report), record_only) << report;
  std::string bytes;
  ASSERT_EQ(platform::ReadWholeFile(program.dir + std::string(text::kLaunchIndexFileName), bytes),
            platform::FileRead::kRead);
  const auto entries = text::ReadLaunchIndex(bytes);
  ASSERT_TRUE(entries);
  std::set<std::string> indexed, records;
  for (const auto& entry : *entries) indexed.insert(entry.file_name);
  for (const std::string& name : program.OutputFiles()) {
    if (name.ends_with("_RUN.json")) records.insert(name);
  }
  EXPECT_EQ(indexed, records);
  EXPECT_EQ(records.size(), 3u);
}

}  // namespace
