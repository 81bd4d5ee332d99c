// Huge and hostile input given to the built program (headless): every start ends normally,
// says nothing on standard error and reports exactly what it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/expected_report.h"
#include "support/program_run.h"
#include "support/seeded_bytes.h"

using testing_support::ExpectedReport;
using testing_support::Launch;
using testing_support::Lines;
using testing_support::ProgramFolder;
using testing_support::Result;
using testing_support::RunProgram;

namespace {

constexpr size_t kMiB = size_t{1} << 20;
constexpr char kArgv0[] = "tarvel";
// The kernel's limit for one argument or environment string, its NUL included.
constexpr size_t kMaxArgStrlen = 131072;

// Many sections of key lines and comments, none of them a setting the program reads.
std::string Filler(size_t size) {
  std::string text;
  text.reserve(size + 100);
  for (size_t i = 0; text.size() < size; ++i) {
    if (i % 1000 == 0) text += "[Filler" + std::to_string(i / 1000) + "]\r\n";
    text += (i % 7 == 0 ? "; note " : "key") + std::to_string(i) + " = some value of no interest\r\n";
  }
  return text;
}

std::string Garbage(size_t size) { return testing_support::SeededBytes(0x9E3779B97F4A7C15ull).Bytes(size); }

// Standard output only, and the parameters as a side file: finding that file shows the
// settings were read past whatever hostile part came before.
constexpr char kStdOutOnly[] = "[LogTo]\r\nScreen=0\r\nStdOut=1\r\n";
constexpr char kParamsFile[] = "[SaveToFile]\r\nParams=1\r\nEnvironment=1\r\n";

struct HostileCase {
  const char* name;
  std::string (*settings)();
  std::vector<std::string> (*args)(const std::string& program);  // after the program name
  std::vector<std::string> (*env)();
  bool side_files;  // the parameters and environment files expected
};

std::vector<std::string> NoArgs(const std::string&) { return {"p"}; }
std::vector<std::string> SmallEnv() { return {"E=1"}; }
std::string Plain() { return std::string(kStdOutOnly) + kParamsFile; }

// One argument as long as the kernel passes, with blanks, so it is quoted.
std::vector<std::string> LongestArgument(const std::string&) {
  std::string arg;
  while (arg.size() < kMaxArgStrlen - 1) arg += "word\t and ";
  arg.resize(kMaxArgStrlen - 1);
  return {arg};
}

// Arguments filling the kernel's total for strings and their pointers, bar a margin.
std::vector<std::string> NearlyAllArgumentSpace(const std::string& program) {
  // The kernel allows a quarter of the stack limit, but never more than 6 MiB.
  const size_t arg_max = std::min<size_t>(static_cast<size_t>(sysconf(_SC_ARG_MAX)), 6 * kMiB);
  const std::vector<std::string> env = SmallEnv();
  // The kernel counts the file name too, and every string with its NUL and pointer.
  size_t used = program.size() + 1 + sizeof kArgv0 + sizeof(char*);
  for (const std::string& e : env) used += e.size() + 1 + sizeof(char*);
  const size_t margin = 4096;
  size_t room = arg_max - used - margin;
  std::vector<std::string> args;
  for (size_t i = 0; room > sizeof(char*) + 2; ++i) {
    const size_t length = std::min<size_t>(room - sizeof(char*) - 1, 1000 + i % 3000);
    std::string arg = std::to_string(i);
    arg += '-';
    arg.resize(length, static_cast<char>('a' + i % 26));
    room -= arg.size() + 1 + sizeof(char*);
    args.push_back(arg);
  }
  return args;
}

std::vector<std::string> ManyVariables() {
  std::vector<std::string> env;
  env.reserve(100000);
  char entry[32];
  for (int i = 0; i < 100000; ++i) {
    std::snprintf(entry, sizeof entry, "V%05d=%s", i, i % 7 == 0 ? "\x01\xfe" : "x");
    env.emplace_back(entry);
  }
  return env;
}

TEST(HostileInputEndToEnd, HugeAndHostileInputIsReportedExactly) {
  const HostileCase cases[] = {
      {"100 MiB settings file: keys at both ends honoured, a later duplicate section ignored",
       [] { return kStdOutOnly + Filler(100 * kMiB) + kParamsFile + "[LogTo]\r\nFile=1\r\n"; }, NoArgs, SmallEnv, true},
      {"a value followed by 50 MB of blanks is still the value",
       [] { return "[LogTo]\r\nScreen=0\r\nStdOut=1" + std::string(50000000, ' ') + "\t\r\n" + kParamsFile; }, NoArgs,
       SmallEnv, true},
      {"a 50 MB comment line between keys",
       [] { return "[LogTo]\r\nScreen=0\r\n;" + std::string(50000000, 'c') + "\r\nStdOut=1\r\n" + kParamsFile; },
       NoArgs, SmallEnv, true},
      {"a 50 MB value is no number: the default shows the report",
       [] { return "[LogTo]\r\nScreen=" + std::string(50000000, '1') + "\n" + kParamsFile; }, NoArgs, SmallEnv, true},
      {"a 50 MB last line without a line end", [] { return Plain() + "[" + std::string(50000000, '[') + "="; }, NoArgs,
       SmallEnv, true},
      {"binary garbage as settings: all defaults", [] { return Garbage(8 * kMiB); }, NoArgs, SmallEnv, false},
      {"100,000 environment entries", Plain, NoArgs, ManyVariables, true},
      {"one argument of the largest size the kernel passes", Plain, LongestArgument, SmallEnv, true},
      {"arguments near the kernel's total limit", Plain, NearlyAllArgumentSpace, SmallEnv, true},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    folder.WriteSettings(c.settings());
    Launch launch;
    launch.argv = {kArgv0};
    const std::vector<std::string> args = c.args(folder.program);
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    launch.env = c.env();
    launch.stdin_text = "in\n";
    Result result = RunProgram(folder.program, launch);

    std::string command_line = kArgv0;
    std::vector<std::string> params = {folder.program};
    for (const std::string& arg : args) {
      const bool quoted = arg.find_first_of(" \t") != std::string::npos;
      command_line += quoted ? " \"" + arg + "\"" : " " + arg;
      params.push_back(arg);
    }
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    // Compared as a whole only when it differs, so a failure doesn't print megabytes.
    const std::string report = ExpectedReport(command_line, params, launch.env, "in\r\n");
    EXPECT_TRUE(result.out == report) << "report differs: " << result.out.size() << " bytes, expected "
                                      << report.size() << "; starts " << result.out.substr(0, 200);

    const std::vector<std::string> files = folder.OutputFiles();
    if (!c.side_files) {
      EXPECT_TRUE(files.empty());
      continue;
    }
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].substr(19), "_ENV.txt");
    EXPECT_EQ(files[1].substr(19), "_PAR.txt");
    EXPECT_TRUE(folder.Read(files[0]) == Lines(launch.env)) << "environment file differs";
    EXPECT_TRUE(folder.Read(files[1]) == Lines(params)) << "parameters file differs";
  }
}

}  // namespace
