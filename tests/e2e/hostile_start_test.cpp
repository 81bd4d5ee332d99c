// Starts that launchers really make and that a careless program mishandles, headless: a
// terminal as standard input, a non-blocking standard output, settings that are no file or
// not 8-bit, a display that never answers, variables naming files that a library would read,
// no /proc. Each ends by itself with exit code 0, says nothing on standard error, and delivers
// the exact report.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "support/expected_report.h"
#include "support/program_run.h"

using testing_support::ExpectedReport;
using testing_support::Input;
using testing_support::Launch;
using testing_support::Lines;
using testing_support::Output;
using testing_support::ProgramFolder;
using testing_support::Result;
using testing_support::RunProgram;

namespace {

// Little-endian UTF-16 of ASCII text, with its byte-order mark.
std::string Utf16Le(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// Binds a listening socket that never accepts: the kernel still completes every connection,
// as it does for a stopped X server or an ssh forward whose far end is gone. Held open until
// the tests end (the program does not inherit it).
bool ListenSilently(int domain, const sockaddr* address, socklen_t size) {
  const int fd = socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && bind(fd, address, size) == 0 && listen(fd, 16) == 0) return true;
  if (fd >= 0) close(fd);
  return false;
}

// A display number whose local socket takes connections and never answers.
std::string SilentLocalDisplay() {
  static const std::string display = [] {
    for (int n = 900; n < 1000; ++n) {
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
      if (access(path.c_str(), F_OK) == 0) continue;
      // The X library tries the abstract name first.
      const std::string name = std::string(1, '\0') + path;
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      name.copy(address.sun_path, name.size());
      if (ListenSilently(AF_UNIX, reinterpret_cast<const sockaddr*>(&address),
                         static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size()))) {
        return ":" + std::to_string(n);
      }
    }
    return std::string(":899");
  }();
  return display;
}

// A display over TCP on this machine (as ssh forwards them) that takes connections and never answers.
std::string SilentForwardedDisplay() {
  static const std::string display = [] {
    for (int n = 900; n < 1000; ++n) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(6000 + n));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (ListenSilently(AF_INET, reinterpret_cast<const sockaddr*>(&address), sizeof address)) {
        return "127.0.0.1:" + std::to_string(n);
      }
    }
    return std::string("127.0.0.1:899");
  }();
  return display;
}

struct Start {
  const char* name;
  // Plants what the start needs in the program's folder and adjusts the launch.
  std::function<void(const ProgramFolder&, Launch&)> prepare;
  std::string command_line;       // row 1 of the report
  std::string stdin_text;         // the report's standard-input section
  // Parameter 0 as reported, from the program's path; and the side files expected.
  std::function<std::string(const ProgramFolder&)> param0;
  std::vector<std::string> side_files;
};

std::string Path(const ProgramFolder& folder) { return folder.program; }

const std::string kBigLine(1 << 20, 'y');

const Start kStarts[] = {
    {"a terminal as standard input is no standard input",
     [](const ProgramFolder& f, Launch& l) {
       f.WriteSettings("[SaveToFile]\nStdInput=1\n");
       l.input = Input::Terminal;
     },
     "tarvel", "", Path, {"_SIN.txt"}},
    {"a non-blocking standard output with a slow reader gets the whole report",
     [](const ProgramFolder&, Launch& l) {
       l.output = Output::NonBlockingSlowReader;
       l.stdin_text = kBigLine + "\n";
     },
     "tarvel", kBigLine + "\r\n", Path, {}},
    {"a FIFO as settings file is no settings file",
     [](const ProgramFolder& f, Launch&) { mkfifo((f.dir + "Tarvel.ini").c_str(), 0600); },
     "tarvel", "", Path, {}},
    {"a link to an endless device as settings file is no settings file",
     [](const ProgramFolder& f, Launch&) { symlink("/dev/zero", (f.dir + "Tarvel.ini").c_str()); },
     "tarvel", "", Path, {}},
    {"a UTF-16 settings file is read",
     [](const ProgramFolder& f, Launch&) {
       f.WriteSettings(Utf16Le("[SaveToFile]\r\nParams=1\r\nEnvironment=1\r\n"));
     },
     "tarvel", "", Path, {"_ENV.txt", "_PAR.txt"}},
    {"an X server that takes the connection and never answers is no display",
     [](const ProgramFolder&, Launch& l) {
       l.env.push_back("DISPLAY=" + SilentLocalDisplay());
       l.stdin_text = "in\n";
     },
     "tarvel", "in\r\n", Path, {}},
    {"a forwarded display whose far end never answers is no display",
     [](const ProgramFolder&, Launch& l) { l.env.push_back("DISPLAY=" + SilentForwardedDisplay() + ".0"); },
     "tarvel", "", Path, {}},
    // The C library reads its time zone from the file TZ names; the stamp needs it before the
    // report reads standard input.
    {"TZ naming standard input leaves standard input to the report",
     [](const ProgramFolder& f, Launch& l) {
       f.WriteSettings("[SaveToFile]\nStdInput=1\n");
       l.env.push_back("TZ=/dev/stdin");
       l.stdin_text = "first\nsecond\n";
     },
     "tarvel", "first\r\nsecond\r\n", Path, {"_SIN.txt"}},
    {"TZ naming standard input after a colon",
     [](const ProgramFolder&, Launch& l) {
       l.env.push_back("TZ=:/dev/stdin");
       l.stdin_text = "line\n";
     },
     "tarvel", "line\r\n", Path, {}},
    {"TZ naming standard input relative to TZDIR",
     [](const ProgramFolder&, Launch& l) {
       l.env = {"TZDIR=/dev", "TZ=stdin"};
       l.stdin_text = "line\n";
     },
     "tarvel", "line\r\n", Path, {}},
    {"DEL in an argument is quoted in the command line",
     [](const ProgramFolder&, Launch& l) { l.argv = {"tarvel", "a\x7f"}; },
     "tarvel \"a\x7f\"", "", Path, {}},
};

TEST(HostileStart, EndsNormallyAndReportsExactly) {
  for (const Start& start : kStarts) {
    SCOPED_TRACE(start.name);
    ProgramFolder folder;
    Launch launch;
    launch.argv = {"tarvel"};
    launch.env = {"A=1"};
    start.prepare(folder, launch);
    Result result = RunProgram(folder.program, launch, 20);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    std::vector<std::string> params = {start.param0(folder)};
    params.insert(params.end(), launch.argv.begin() + 1, launch.argv.end());
    const std::string report = ExpectedReport(start.command_line, params, launch.env, start.stdin_text);
    EXPECT_EQ(result.out.size(), report.size());
    EXPECT_TRUE(result.out == report) << result.out.substr(0, 300);
    std::vector<std::string> suffixes;
    for (const std::string& name : folder.OutputFiles()) suffixes.push_back(name.substr(19));
    EXPECT_EQ(suffixes, start.side_files);
  }
}

// Without /proc (chroots, some containers) the executable's path comes from argv[0]: made
// absolute, or looked up in PATH; the files stay beside the program.
TEST(HostileStart, FindsItselfWithoutProc) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own runtime needs /proc";
#endif
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(const ProgramFolder&)> argv;
    std::function<std::vector<std::string>(const ProgramFolder&)> env;
  };
  // Another copy with settings of its own, which a start of this one must not read.
  ProgramFolder other;
  other.WriteSettings("[SaveToFile]\nParams=1\nEnvironment=1\n");
  const Case cases[] = {
      {"absolute argv[0]", [](const ProgramFolder& f) { return std::vector<std::string>{f.program}; },
       [](const ProgramFolder&) { return std::vector<std::string>{}; }},
      {"bare name found in PATH", [](const ProgramFolder&) { return std::vector<std::string>{"tarvel"}; },
       [](const ProgramFolder& f) { return std::vector<std::string>{"PATH=/nonexistent:" + f.dir.substr(0, f.dir.size() - 1)}; }},
      // exec -a: argv[0] names another copy, whose settings and folder are not this one's.
      {"argv[0] naming another copy", [&other](const ProgramFolder&) { return std::vector<std::string>{other.program}; },
       [](const ProgramFolder&) { return std::vector<std::string>{}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    folder.WriteSettings("[SaveToFile]\nParams=1\n");
    Launch launch;
    launch.argv = c.argv(folder);
    launch.env = c.env(folder);
    launch.hide_proc = true;
    Result result = RunProgram(folder.program, launch, 20);
    if (result.exit_code == 125) GTEST_SKIP() << "an empty /proc needs root";
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, ExpectedReport(launch.argv[0], {folder.program}, launch.env, ""));
    std::vector<std::string> files = folder.OutputFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(folder.Read(files[0]), Lines({folder.program}));
    EXPECT_EQ(other.OutputFiles().size(), 0u);
  }
}

}  // namespace
