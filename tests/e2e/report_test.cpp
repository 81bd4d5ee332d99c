// The built program started with an exact argument vector, environment and input; its report
// compared byte for byte on standard output and in each side file. No display is given, so
// it takes the headless path.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "support/expected_report.h"
#include "support/program_run.h"

using testing_support::ExpectedReport;
using testing_support::Input;
using testing_support::Lines;
using testing_support::Launch;
using testing_support::Output;
using testing_support::ProgramFolder;
using testing_support::Result;
using testing_support::RunProgram;

namespace {

// Each test runs the program once or more, always in the same order. It makes a ProgramFolder,
// writes any settings into it before the start, fills a Launch, calls RunProgram, and only then
// looks at the Result and at the files left in the folder. The wanted text comes from
// ExpectedReport, built from the same arguments and environment plus the input as it should look
// after line ends are normalized. ExpectSideFiles adds the check of the files for runs with the
// settings below, where Screen=0 leaves StdOut=1 as the switch that sends the report to standard
// output.
constexpr char kAllOn[] =
    "[LogTo]\r\nScreen=0\r\nFile=1\r\nStdOut=1\r\n"
    "[SaveToFile]\r\nParams=1\r\nEnvironment=1\r\nStdInput=1\r\n";

// The four side files of one run: one stamp, four suffixes.
void ExpectSideFiles(const ProgramFolder& folder, const std::string& params, const std::string& env,
                     const std::string& stdin_text, const std::string& report) {
  std::vector<std::string> files = folder.OutputFiles();
  // Guards files[0] below; a failure returns from this helper only, and the calling test goes on.
  ASSERT_EQ(files.size(), 4u);
  // The first 19 characters of a name are the stamp. Taking it from one file and building all four
  // names from it proves that the files share it. The comparison also depends on order, so the
  // names must come sorted: ENV, LOG, PAR, SIN.
  const std::string stamp = files[0].substr(0, 19);
  EXPECT_EQ(files, (std::vector<std::string>{stamp + "_ENV.txt", stamp + "_LOG.txt", stamp + "_PAR.txt",
                                             stamp + "_SIN.txt"}));
  EXPECT_EQ(folder.Read(stamp + "_PAR.txt"), params);
  EXPECT_EQ(folder.Read(stamp + "_ENV.txt"), env);
  EXPECT_EQ(folder.Read(stamp + "_SIN.txt"), stdin_text);
  EXPECT_EQ(folder.Read(stamp + "_LOG.txt"), report);
}

TEST(ReportEndToEnd, WholeReportIsExactOnStandardOutputAndInEveryFile) {
  ProgramFolder folder;
  folder.WriteSettings(kAllOn);
  Launch launch;
  // Row 1 shows what quoting does; the arguments stay byte-exact in rows 3 and the files.
  launch.argv = {"./tarvel", "a", "b c", "", "say \"hi\"", "-platform", "\xc3\xa9\xff", "tab\there"};
  // B before A shows that the order is kept, not sorted; an empty value, bytes that are not UTF-8
  // and an entry without an equals sign must all pass through unchanged.
  launch.env = {"B=2", "A=1", "EMPTY=", "ODD=\x01\xfe", "NOEQUALS"};
  using namespace std::string_literals;
  // The s suffix keeps the length; as a plain C string the input would stop at the NUL, right
  // after the third line.
  launch.stdin_text = "one\ntwo\r\nthr\ree\n\x00nul\nlast"s;
  Result result = RunProgram(folder.program, launch);

  // Arguments that are empty or hold a space or tab get quotes around them, and quotes inside are
  // not escaped, so say "hi" becomes "say "hi"".
  const std::string command_line = "./tarvel a \"b c\" \"\" \"say \"hi\"\" -platform \xc3\xa9\xff \"tab\there\"";
  const std::vector<std::string> params = {folder.program, "a", "b c", "", "say \"hi\"", "-platform",
                                           "\xc3\xa9\xff", "tab\there"};
  // LF and CR LF both end up as CR LF, the lone CR in "thr\ree" vanishes, the NUL stays, and the
  // unfinished "last" gains a line end.
  const std::string stdin_text = "one\r\ntwo\r\nthree\r\n\x00nul\r\nlast\r\n"s;
  const std::string report = ExpectedReport(command_line, params, launch.env, stdin_text);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, report);
  EXPECT_EQ(result.err, "");
  ExpectSideFiles(folder, Lines(params), Lines(launch.env), stdin_text, report);
}

struct SinkCase {
  const char* name;
  const char* ini;          // nullptr: no settings file
  bool report_on_stdout;    // exactly once
  // Expected name endings in sorted order; empty when no file may appear.
  std::vector<std::string> suffixes;
};

TEST(ReportEndToEnd, SettingsChooseTheSinks) {
  // Screen counts as on when it isn't set, so "File=true" still reports to standard output but
  // writes no log. The last case shows that key case and blanks around the equals sign don't
  // matter, and that 0x1 switches on.
  const SinkCase cases[] = {
      {"no settings: the window's report goes to standard output", nullptr, true, {}},
      {"screen and standard output: still once", "[LogTo]\nStdOut=1\n", true, {}},
      {"screen off, nothing else", "[LogTo]\nScreen=0\n", false, {}},
      {"side files without the log", "[LogTo]\nScreen=0\n[SaveToFile]\nParams=1\nEnvironment=1\nStdInput=1\n", false,
       {"_ENV.txt", "_PAR.txt", "_SIN.txt"}},
      {"a word is not a number", "[LogTo]\nFile=true\n", true, {}},
      {"only the log", "[LogTo]\nscreen = 0\nFILE = 0x1\n", false, {"_LOG.txt"}},
  };
  for (const SinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    if (c.ini != nullptr) folder.WriteSettings(c.ini);
    Launch launch;
    launch.argv = {"tarvel"};
    launch.env = {"X=1"};
    launch.stdin_text = "in\n";
    Result result = RunProgram(folder.program, launch);
    const std::string report = ExpectedReport("tarvel", {folder.program}, launch.env, "in\r\n");
    EXPECT_EQ(result.exit_code, 0);
    // Comparing the whole output also catches a report written twice.
    EXPECT_EQ(result.out, c.report_on_stdout ? report : "");
    std::vector<std::string> files = folder.OutputFiles();
    // Keeps c.suffixes[i] in range below; a failure here ends the whole test, later cases
    // included.
    ASSERT_EQ(files.size(), c.suffixes.size());
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(files[i].substr(19), c.suffixes[i]);
  }
}

TEST(ReportEndToEnd, ParameterZeroIsTheFullPathWhateverNameWasTyped) {
  ProgramFolder folder;
  Launch launch;
  launch.argv = {"some other name"};
  launch.stdin_text = "";
  Result result = RunProgram(folder.program, launch);
  EXPECT_EQ(result.out, ExpectedReport("\"some other name\"", {folder.program}, {}, ""));
}

struct FaultCase {
  const char* name;
  Input input;
  Output output;
  // In bytes; -1 sets no limit.
  long file_size_limit;
};

// Every fault ends with exit code 0 and delivers everything it still can.
TEST(ReportEndToEnd, FaultsEndNormallyAndDeliverTheRest) {
  const FaultCase cases[] = {
      {"standard input closed", Input::Closed, Output::Capture, -1},
      {"standard input unreadable", Input::Directory, Output::Capture, -1},
      {"standard output closed", Input::Text, Output::Closed, -1},
      {"standard output full", Input::Text, Output::DevFull, -1},
      {"standard output's reader gone", Input::Text, Output::EarlyClosedPipe, -1},
      {"file-size limit", Input::Text, Output::Capture, 100},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    folder.WriteSettings(kAllOn);
    Launch launch;
    launch.argv = {"tarvel", "p"};
    launch.env = {"E=1"};
    launch.input = c.input;
    // Far above the 100-byte limit of the last case, so the two files that hold the input, SIN and
    // LOG, can't fit while PAR and ENV can.
    launch.stdin_text = std::string(200000, 'x') + "\n";
    launch.output = c.output;
    launch.file_size_limit = c.file_size_limit;
    Result result = RunProgram(folder.program, launch);
    EXPECT_EQ(result.exit_code, 0);
    // Writing to a pipe without a reader raises SIGPIPE, and writing past the file-size limit
    // raises SIGXFSZ; by default either one kills the process.
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.err, "");

    const bool input_read = c.input == Input::Text;
    // A closed or unreadable input must be reported like an empty one; otherwise the final LF is
    // cut off and CR LF put in its place.
    const std::string stdin_text = input_read ? launch.stdin_text.substr(0, 200000) + "\r\n" : "";
    const std::string report = ExpectedReport("tarvel p", {folder.program, "p"}, launch.env, stdin_text);
    if (c.output == Output::Capture) {
      EXPECT_EQ(result.out, report);
    }
    std::vector<std::string> files = folder.OutputFiles();
    if (c.file_size_limit >= 0) {
      // A file that doesn't fit is missing rather than cut short; the run went on.
      ASSERT_EQ(files.size(), 2u);
      const std::string stamp = files[0].substr(0, 19);
      EXPECT_EQ(files, (std::vector<std::string>{stamp + "_ENV.txt", stamp + "_PAR.txt"}));
      EXPECT_EQ(folder.Read(stamp + "_PAR.txt"), Lines({folder.program, "p"}));
    } else {
      ASSERT_EQ(files.size(), 4u);
      ExpectSideFiles(folder, Lines({folder.program, "p"}), Lines(launch.env), stdin_text, report);
    }
  }
}

TEST(ReportEndToEnd, UnwritableFolderStillDeliversTheReport) {
  if (geteuid() != 0 && access("/tmp", W_OK) != 0) GTEST_SKIP();
  ProgramFolder folder;  // owned by this user, mode 0755: not writable for another user
  folder.WriteSettings(kAllOn);
  Launch launch;
  launch.argv = {"tarvel"};
  launch.stdin_text = "a\n";
  launch.as_unprivileged_user = true;
  // Without root the run can't change user, so the folder's owner loses write permission instead.
  // This must follow WriteSettings, which needs it, and 0555 still lets the program be started.
  if (geteuid() != 0) {
    chmod(folder.dir.c_str(), 0555);
  }
  Result result = RunProgram(folder.program, launch);
  chmod(folder.dir.c_str(), 0755);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, ExpectedReport("tarvel", {folder.program}, {}, "a\r\n"));
  EXPECT_TRUE(folder.OutputFiles().empty());
}

TEST(ReportEndToEnd, InputIsReadToItsEndInLargeVolumes) {
  ProgramFolder folder;
  folder.WriteSettings("[LogTo]\nScreen=0\nStdOut=1\n");
  Launch launch;
  launch.argv = {"tarvel"};
  std::string line(79, 'q');
  // 200000 lines of 80 bytes make 16,000,000 bytes of input; with CR LF the report must hold
  // 16,200,000, so a byte lost or doubled between two reads shows up.
  for (int i = 0; i < 200000; ++i) launch.stdin_text += line + "\n";
  Result result = RunProgram(folder.program, launch);
  std::string expected_stdin;
  for (int i = 0; i < 200000; ++i) expected_stdin += line + "\r\n";
  EXPECT_EQ(result.out, ExpectedReport("tarvel", {folder.program}, {}, expected_stdin));
}

}  // namespace
