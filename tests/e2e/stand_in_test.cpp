// Leaving a stand-in in place: copies named after the programs they stand in for find those
// programs on PATH past their own folder, hand them the name they were called by in the
// program's own folder (so a compiler finds its parts and a multi-call program its applet),
// never take over the installed program, and never hand a launch round in a loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file_io.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

using testing_support::Launch;
using testing_support::ProgramFolder;
using testing_support::Result;
using testing_support::RunProgram;
using testing_support::TempFolder;

namespace {

// A copy of the program at path, as a stand-in is made.
void CopyProgram(const std::string& path) {
  std::string bytes;
  ASSERT_EQ(platform::ReadWholeFile(TARVEL_BINARY, bytes), platform::FileRead::kRead);
  ASSERT_TRUE(platform::WriteWholeFile(path, bytes));
  chmod(path.c_str(), 0755);
}

void WriteScript(const std::string& path, const std::string& text) {
  ASSERT_TRUE(platform::WriteWholeFile(path, text));
  chmod(path.c_str(), 0755);
}

size_t Records(const ProgramFolder& folder) {
  size_t n = 0;
  for (const std::string& name : folder.OutputFiles()) n += name.ends_with("_RUN.json") ? 1 : 0;
  return n;
}

bool Exists(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// One folder of stand-ins for cc, c++ and ls, one settings file: each hands on to its own name
// next on PATH (ls to busybox, which picks its applet by that name), and what comes out is what
// the program makes started directly.
TEST(StandIn, AFolderOfStandInsHandsEachNameToItsOwnProgram) {
  ProgramFolder folder;
  TempFolder work;
  ASSERT_FALSE(work.dir.empty());
  for (const char* name : {"cc", "c++", "ls", "xcc"}) CopyProgram(folder.dir + name);
  // A link of another name in another folder: GCC finds its parts only from the folder the
  // link leads to.
  ASSERT_EQ(mkdir((work.dir + "elsewhere").c_str(), 0755), 0);
  ASSERT_EQ(symlink("/usr/bin/gcc", (work.dir + "elsewhere/compiler").c_str()), 0);
  folder.WriteSettings("[LogTo]\nScreen=0\n[SaveToFile]\nRecord=1\n[Forward]\nProgram=*\n[Forward.ls]\nProgram=busybox\n"
                       "[Forward.xcc]\nProgram=" + work.dir + "elsewhere/compiler\n");
  ASSERT_TRUE(platform::WriteWholeFile(work.dir + "one.c", "int one(void) { return 1; }\n"));
  ASSERT_TRUE(platform::WriteWholeFile(work.dir + "two.cpp", "#include <string>\nstd::string two() { return \"2\"; }\n"));
  struct Row {
    const char* name;
    std::vector<std::string> argv;  // as the stand-in is called; run directly as the program
    std::string direct;              // the program started directly, for the same output
    std::string made;                // a file both make, compared; else standard output is
    std::string direct_name = {};    // argv[0] of the direct start, when not the stand-in's
  };
  std::vector<Row> rows = {
      {"cc compiles", {"cc", "-O2", "-c", "one.c", "-o", "%.o"}, "/usr/bin/cc", "%.o"},
      {"c++ compiles", {"c++", "-O2", "-c", "two.cpp", "-o", "%.o"}, "/usr/bin/c++", "%.o"},
      {"a compiler through a link elsewhere", {"xcc", "-O2", "-c", "one.c", "-o", "%.o"}, "/usr/bin/gcc", "%.o", "gcc"},
  };
  const bool busybox = Exists("/usr/bin/busybox") || Exists("/bin/busybox");
  if (busybox) rows.push_back({"busybox's ls by its name", {"ls", "-1a", work.dir}, "", ""});
  size_t launches = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    unlink((work.dir + "direct.o").c_str());
    unlink((work.dir + "handed.o").c_str());
    // Started directly, the stand-ins' folder is not on PATH: GCC would take it for its own.
    auto run = [&](const std::string& program, const std::string& suffix) {
      Launch launch;
      for (const std::string& a : row.argv) launch.argv.push_back(a == "%.o" ? suffix + ".o" : a);
      if (suffix == "direct" && !row.direct_name.empty()) launch.argv[0] = row.direct_name;
      launch.env = {"PATH=" + (suffix == "direct" ? std::string() : folder.dir + ":") + "/usr/bin:/bin", "LC_ALL=C"};
      launch.working_folder = work.dir;
      return RunProgram(program, launch);
    };
    Result direct;
    if (row.direct.empty()) {
      Launch launch;
      launch.argv = {"busybox"};
      for (const std::string& a : row.argv) launch.argv.push_back(a);
      launch.env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
      direct = RunProgram(Exists("/usr/bin/busybox") ? "/usr/bin/busybox" : "/bin/busybox", launch);
    } else {
      direct = run(row.direct, "direct");
    }
    const Result handed = run(folder.dir + row.argv[0], "handed");
    ++launches;
    EXPECT_EQ(handed.exit_code, 0) << handed.err;
    EXPECT_EQ(handed.err, direct.err);
    if (row.made.empty()) {
      EXPECT_EQ(handed.out, direct.out);
      EXPECT_NE(handed.out.find("one.c\n"), std::string::npos) << handed.out;
    } else {
      std::string a, b;
      EXPECT_EQ(platform::ReadWholeFile(work.dir + "direct.o", a), platform::FileRead::kRead);
      EXPECT_EQ(platform::ReadWholeFile(work.dir + "handed.o", b), platform::FileRead::kRead);
      EXPECT_FALSE(a.empty());
      EXPECT_EQ(a, b);
    }
  }
  EXPECT_EQ(Records(folder), launches);
  if (!busybox) GTEST_SKIP() << "busybox is not installed: its row was left out";
}

// The Hand on: line names the program, every link on the way to its file, and argv[0] as
// handed on: the name called by in the folder of the file the links lead to, or as received
// when kept.
TEST(StandIn, ContextTellsWhereTheLaunchGoesAndWhatItIsCalled) {
  ProgramFolder folder;
  std::string bytes;
  ASSERT_EQ(platform::ReadWholeFile("/bin/true", bytes), platform::FileRead::kRead);
  ASSERT_TRUE(platform::WriteWholeFile(folder.dir + "real", bytes));
  chmod((folder.dir + "real").c_str(), 0755);
  ASSERT_EQ(symlink("second", (folder.dir + "first").c_str()), 0);
  ASSERT_EQ(symlink((folder.dir + "real").c_str(), (folder.dir + "second").c_str()), 0);
  CopyProgram(folder.dir + "stand");
  struct Row {
    const char* name;
    const char* keys;
    std::string program;  // the stand-in started
    std::string line;
  };
  const std::string chain = folder.dir + "./first -> " + folder.dir + "./second -> " + folder.dir + "real";
  const Row rows[] = {
      {"a stand-in's name in the program's folder", "", folder.dir + "stand",
       "Hand on: " + chain + ", argv[0] " + folder.dir + "stand"},
      {"kept as received", "KeepArgv0=1\n", folder.dir + "stand", "Hand on: " + chain + ", argv[0] stand"},
      {"this program's own name: the program's own path", "", folder.program,
       "Hand on: " + chain + ", argv[0] " + folder.dir + "./first"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    folder.WriteSettings(std::string("[LogTo]\nScreen=0\nStdOut=1\n[Report]\nContext=1\n[Forward]\nProgram=./first\n") +
                         row.keys);
    Launch launch;
    launch.argv = {row.program == folder.program ? "tarvel" : "stand"};
    launch.env = {"A=1"};
    const Result result = RunProgram(row.program, launch);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.out.find("\r\n" + row.line + "\r\n"), std::string::npos) << result.out;
  }
}

// The installed program under its own name with only the per-user file never hands on because
// of keys written for stand-ins; a stand-in reading the same file does.
TEST(StandIn, ThePerUserFileHandsOnOnlyForStandIns) {
  ProgramFolder folder;
  TempFolder home;
  ASSERT_FALSE(home.dir.empty());
  CopyProgram(folder.dir + "cc");
  ASSERT_EQ(mkdir((home.dir + "tarvel").c_str(), 0700), 0);
  ASSERT_TRUE(platform::WriteWholeFile(home.dir + "tarvel/Tarvel.ini",
                                       "[LogTo]\nScreen=0\nStdOut=1\n[Report]\nContext=1\n[Forward]\nProgram=/bin/echo\n"
                                       "[Forward.cc]\nProgram=/bin/echo\n[Forward.tarvel]\nProgram=/bin/echo\n"));
  struct Row {
    const char* name;
    std::string program;
    bool hands_on;
  };
  const Row rows[] = {{"tarvel itself", folder.program, false}, {"a stand-in named cc", folder.dir + "cc", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Launch launch;
    launch.argv = {row.program, "handed"};
    launch.env = {"HOME=" + home.dir, "XDG_CONFIG_HOME=" + home.dir, "XDG_STATE_HOME=" + home.dir + "state"};
    const Result result = RunProgram(row.program, launch);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out.find("Hand on:") != std::string::npos, row.hands_on) << result.out;
    EXPECT_EQ(result.out.ends_with("\r\nhanded\n"), row.hands_on) << result.out;
  }
}

// Whatever way a hand-on would come back to this program, it ends within one pass: the usual
// refusal, one record per launch that ran.
TEST(StandIn, AHandOnThatComesBackEndsWithinOnePass) {
  ProgramFolder a, b;
  TempFolder runtime;
  ASSERT_FALSE(runtime.dir.empty());
  CopyProgram(a.dir + "x");
  CopyProgram(b.dir + "y");
  b.WriteSettings("[LogTo]\nScreen=0\n[SaveToFile]\nRecord=1\n[Forward]\nProgram=" + a.dir + "x\n");
  WriteScript(runtime.dir + "exec-wrapper", "#!/bin/sh\nexec x \"$@\"\n");
  WriteScript(runtime.dir + "child-wrapper", "#!/bin/sh\nx \"$@\"\n");
  struct Row {
    const char* name;
    std::string program;  // a's Program
    std::string refused;  // the program refused
    std::string why;
    int exit_code;
    size_t records;       // in a's folder
  };
  const Row rows[] = {
      {"two stand-ins naming each other", b.dir + "y", b.dir + "y", "it is another copy of this program", 126, 1},
      {"a wrapper that execs the stand-in's name from PATH", runtime.dir + "exec-wrapper", runtime.dir + "exec-wrapper",
       "this launch was handed on to it already", 126, 2},
      {"a wrapper that runs it as its child", runtime.dir + "child-wrapper", runtime.dir + "child-wrapper",
       "this launch was handed on to it already", 126, 2},
      {"its own name with only copies of it on PATH", "*", "x", "No such file or directory", 127, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string& name : a.OutputFiles()) {
      if (name.ends_with("_RUN.json")) unlink((a.dir + name).c_str());
    }
    a.WriteSettings("[LogTo]\nScreen=0\n[SaveToFile]\nRecord=1\n[Forward]\nProgram=" + row.program + "\n");
    Launch launch;
    launch.argv = {"x", "arg"};
    launch.env = {"PATH=" + a.dir + ":" + b.dir + ":/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime.dir};
    const Result result = RunProgram(a.dir + "x", launch, 20);
    EXPECT_EQ(result.exit_code, row.exit_code);
    EXPECT_EQ(result.err, "tarvel: cannot hand on to " + row.refused + ": " + row.why + "\n");
    EXPECT_EQ(Records(a), row.records);
    EXPECT_EQ(b.OutputFiles(), std::vector<std::string>{"y"});
  }
}

// Process ids come round: a note left under this process's id by an earlier process is
// written over, none of its lines is left to match, and the loop through it is still caught.
TEST(StandIn, ANoteOfAnEarlierProcessOfTheSameIdIsWrittenOver) {
  ProgramFolder a;
  TempFolder runtime;
  ASSERT_FALSE(runtime.dir.empty());
  CopyProgram(a.dir + "x");
  WriteScript(runtime.dir + "exec-wrapper", "#!/bin/sh\nexec x \"$@\"\n");
  a.WriteSettings("[LogTo]\nScreen=0\n[Forward]\nProgram=" + runtime.dir + "exec-wrapper\n");
  // The shell leaves the stale note under its own id, then becomes the stand-in (same id).
  Launch launch;
  launch.argv = {"sh", "-c",
                 "mkdir -m 700 \"$XDG_RUNTIME_DIR/tarvel-hand-on\" && "
                 "printf '1 0123456789abcdef\\n2 fedcba9876543210\\n3 00112233445566778899\\n' >\"$XDG_RUNTIME_DIR/tarvel-hand-on/$$\" && "
                 "exec x arg; echo cannot exec",
                 "sh"};
  launch.env = {"PATH=" + a.dir + ":/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime.dir};
  const Result result = RunProgram("/bin/sh", launch, 20);
  EXPECT_EQ(result.exit_code, 126);
  EXPECT_EQ(result.err, "tarvel: cannot hand on to " + runtime.dir + "exec-wrapper: this launch was handed on to it already\n");
  // One note left in the folder, of one line: the one this process wrote.
  std::vector<std::string> notes;
  for (const auto& entry : std::filesystem::directory_iterator(runtime.dir + "tarvel-hand-on")) notes.push_back(entry.path());
  ASSERT_EQ(notes.size(), 1u);
  std::string text;
  ASSERT_EQ(platform::ReadWholeFile(notes[0], text), platform::FileRead::kRead);
  std::vector<std::string> lines;
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = text.find('\n', begin);
    if (end == std::string::npos || end > begin) lines.push_back(text.substr(begin, end - begin));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  ASSERT_EQ(lines.size(), 1u) << text;
  EXPECT_NE(lines[0].substr(0, 2), "1 ");
  EXPECT_EQ(lines[0].size() - lines[0].find(' '), 17u) << lines[0];
}

}  // namespace
