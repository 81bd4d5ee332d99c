// What the libraries under the window are left to read: the environment edited in one pass,
// variables naming files that are no regular files, and message buses that never answer.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/qt_environment.h"
#include "platform/display_server.h"
#include "platform/library_files.h"
#include "platform/message_bus.h"
#include "platform/variables.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

// Runs the test body on an environment of exactly these entries, then puts the real one back
// by value: the C library may reallocate or free the array it made itself meanwhile.
class FakeEnvironment {
 public:
  explicit FakeEnvironment(std::vector<std::string> entries) : saved_(Now()), storage_(std::move(entries)) {
    for (std::string& entry : storage_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
    clearenv();
    environ = pointers_.data();
  }
  ~FakeEnvironment() {
    clearenv();
    for (const std::string& entry : saved_) {
      const size_t equals = entry.find('=');
      if (equals != std::string::npos && equals > 0) setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
    }
  }
  FakeEnvironment(const FakeEnvironment&) = delete;
  FakeEnvironment& operator=(const FakeEnvironment&) = delete;

  static std::vector<std::string> Now() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
  }

 private:
  std::vector<std::string> saved_;
  std::vector<std::string> storage_;
  std::vector<char*> pointers_;
};

TEST(DropVariables, KeepsTheRestInOrder) {
  FakeEnvironment fake({"A=1", "DROP=x", "NOEQUALS", "B=", "DROP=y", "=lead", "DROPPED_NOT=z", "C=3=4", "DROP="});
  platform::DropVariables([](std::string_view name, std::string_view) { return name == "DROP"; });
  EXPECT_EQ(FakeEnvironment::Now(),
            (std::vector<std::string>{"A=1", "NOEQUALS", "B=", "=lead", "DROPPED_NOT=z", "C=3=4"}));
}

TEST(DropVariables, SeesEveryValue) {
  FakeEnvironment fake({"A=keep", "B=go", "C=a=go", "D=go="});
  platform::DropVariables([](std::string_view, std::string_view value) { return value.ends_with("go"); });
  EXPECT_EQ(FakeEnvironment::Now(), (std::vector<std::string>{"A=keep", "D=go="}));
}

// Tens of thousands of Qt's variables, as a hostile launcher may pass: every one goes, every
// other entry stays where it was.
TEST(QtEnvironmentAtScale, DropsEveryQtVariable) {
  std::vector<std::string> entries;
  std::vector<std::string> kept;
  for (int i = 0; i < 100000; ++i) {
    const std::string number = std::to_string(i);
    entries.push_back("QT_V" + number + "=1");
    if (i % 1000 == 0) {
      entries.push_back("K" + number + "=v");
      kept.push_back(entries.back());
    }
  }
  FakeEnvironment fake(entries);
  PrepareQtEnvironment("offscreen");
  kept.push_back("QT_QPA_PLATFORM=offscreen");
  EXPECT_EQ(FakeEnvironment::Now(), kept);
}

struct FileCase {
  const char* name;
  // The variables set, with @ standing for the case's own folder.
  std::vector<std::string> given;
  std::vector<std::string> left;
};

const FileCase kFileCases[] = {
    {"a zone file that is a FIFO", {"TZ=@/fifo"}, {}},
    {"a zone file after a colon", {"TZ=:@/fifo"}, {}},
    {"a zone name under TZDIR", {"TZDIR=@", "TZ=fifo"}, {"TZDIR=@"}},
    {"a device as zone file", {"TZ=/dev/zero"}, {}},
    {"a zone rule", {"TZ=UTC0"}, {"TZ=UTC0"}},
    {"a regular zone file", {"TZ=@/regular"}, {"TZ=@/regular"}},
    {"a zone name under TZDIR that is a file", {"TZDIR=@", "TZ=:regular"}, {"TZDIR=@", "TZ=:regular"}},
    {"an empty zone", {"TZ="}, {"TZ="}},
    {"an authority file that is a FIFO", {"XAUTHORITY=@/fifo", "A=1"}, {"A=1"}},
    {"an authority file that is a folder", {"XAUTHORITY=@"}, {}},
    {"a missing authority file", {"XAUTHORITY=@/missing"}, {"XAUTHORITY=@/missing"}},
    {"a regular authority file", {"XAUTHORITY=@/regular"}, {"XAUTHORITY=@/regular"}},
    {"an ICE authority file that is a device", {"ICEAUTHORITY=/dev/zero"}, {}},
    {"a compose file that is a FIFO", {"XCOMPOSEFILE=@/fifo"}, {}},
    {"an X resource file that is a FIFO", {"XENVIRONMENT=@/fifo"}, {}},
    {"a fontconfig file that never ends, with its path and root",
     {"FONTCONFIG_FILE=/dev/zero", "FONTCONFIG_PATH=@", "FONTCONFIG_SYSROOT=/", "B=2"}, {"B=2"}},
    {"a fontconfig file found in FONTCONFIG_PATH", {"FONTCONFIG_PATH=@/none:@", "FONTCONFIG_FILE=fifo"}, {}},
    {"fonts.conf in FONTCONFIG_PATH a FIFO", {"FONTCONFIG_PATH=@/fonts"}, {}},
    {"fonts.conf under FONTCONFIG_SYSROOT a FIFO", {"FONTCONFIG_SYSROOT=@/root"}, {}},
    {"a fontconfig file from home", {"HOME=@", "FONTCONFIG_FILE=~/fifo"}, {"HOME=@"}},
    {"a regular fontconfig file", {"FONTCONFIG_FILE=@/regular", "FONTCONFIG_PATH=@/fonts"},
     {"FONTCONFIG_FILE=@/regular", "FONTCONFIG_PATH=@/fonts"}},
    {"a fontconfig file that does not exist", {"FONTCONFIG_FILE=@/missing"}, {"FONTCONFIG_FILE=@/missing"}},
};

std::vector<std::string> Placed(const std::vector<std::string>& entries, const std::string& folder) {
  std::vector<std::string> placed;
  for (std::string entry : entries) {
    for (size_t at = entry.find('@'); at != std::string::npos; at = entry.find('@', at + folder.size())) {
      entry.replace(at, 1, folder);
    }
    placed.push_back(entry);
  }
  return placed;
}

TEST(LibraryFiles, PassesOverFilesThatAreNoRegularFiles) {
  testing_support::TempFolder folder;
  ASSERT_FALSE(folder.dir.empty());
  const std::string dir = folder.dir.substr(0, folder.dir.size() - 1);
  std::filesystem::create_directories(dir + "/fonts");
  std::filesystem::create_directories(dir + "/root/etc/fonts");
  for (const char* fifo : {"/fifo", "/fonts/fonts.conf", "/root/etc/fonts/fonts.conf"}) {
    ASSERT_EQ(mkfifo((dir + fifo).c_str(), 0600), 0);
  }
  std::ofstream(dir + "/regular") << "<fontconfig/>";
  for (const FileCase& c : kFileCases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment fake(Placed(c.given, dir));
    platform::DropVariablesNamingOddFiles();
    EXPECT_EQ(FakeEnvironment::Now(), Placed(c.left, dir));
  }
}

using std::chrono::milliseconds;
// How long a silent peer is given: every case that expects silence lasts this long. A case that
// expects an answer is given kGenerous instead, so that a helper thread slowed down by a loaded
// machine still answers in time; it returns as soon as the answer comes.
constexpr milliseconds kBound{300};
constexpr milliseconds kGenerous{60000};

// A listening socket that never accepts or answers; closed at destruction.
struct Listener {
  Listener(int domain, const sockaddr* address, socklen_t size) : fd(socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd >= 0 && (bind(fd, address, size) != 0 || listen(fd, 8) != 0)) {
      close(fd);
      fd = -1;
    }
  }
  ~Listener() {
    if (fd >= 0) close(fd);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Replies to the first connection's first bytes, as a live bus does.
  void AnswerOnce() {
    server = std::thread([this] {
      const int peer = accept(fd, nullptr, nullptr);
      if (peer < 0) return;
      char buffer[64];
      if (read(peer, buffer, sizeof buffer) > 0) {
        static const char kReply[] = "REJECTED EXTERNAL\r\n";
        (void)!write(peer, kReply, sizeof kReply - 1);
      }
      close(peer);
    });
  }
  void Join() {
    if (server.joinable()) server.join();
  }

  int fd;
  std::thread server;
};

std::unique_ptr<Listener> UnixListener(const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  name.copy(address.sun_path, name.size());
  const bool abstract = name[0] == '\0';
  return std::make_unique<Listener>(AF_UNIX, reinterpret_cast<const sockaddr*>(&address),
                                    static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 0 : 1)));
}

// A loopback TCP listener on a port the system picks; its port in port.
std::unique_ptr<Listener> TcpListener(int& port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto listener = std::make_unique<Listener>(AF_INET, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(listener->fd, reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
  return listener;
}

TEST(MessageBus, SilentOnlyWhenConnectedAndNothingAnswers) {
  testing_support::TempFolder folder;
  ASSERT_FALSE(folder.dir.empty());
  const std::string dir = folder.dir.substr(0, folder.dir.size() - 1);
  const std::string silent_path = dir + "/silent bus";
  auto silent = UnixListener(silent_path);
  auto answering = UnixListener(dir + "/answering");
  const std::string abstract_name = "tarvel-test-" + std::to_string(getpid());
  auto abstract = UnixListener(std::string(1, '\0') + abstract_name);
  int silent_port = 0;
  auto silent_tcp = TcpListener(silent_port);
  ASSERT_GE(silent->fd, 0);
  ASSERT_GE(answering->fd, 0);
  ASSERT_GE(abstract->fd, 0);
  ASSERT_GE(silent_tcp->fd, 0);
  std::string escaped = silent_path;
  escaped.replace(escaped.find(' '), 1, "%20");

  struct Case {
    std::string address;
    bool silent;
  };
  const Case cases[] = {
      {"unix:path=" + escaped + ",guid=0123", true},
      {"unix:abstract=" + abstract_name, true},
      {"tcp:host=127.0.0.1,port=" + std::to_string(silent_port), true},
      {"unix:path=" + dir + "/missing;unix:path=" + escaped, true},
      {"unix:path=" + dir + "/missing", false},
      {"unix:path=" + dir + "/missing;autolaunch:", false},
      {"disabled:", false},
      {"", false},
      {"unix:path=" + dir, false},  // a folder takes no connection
      {"unix:path=" + dir + "/answering", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const bool answers_last = c.address.ends_with("/answering");
    if (answers_last) answering->AnswerOnce();
    EXPECT_EQ(platform::MessageBusStaysSilent(c.address, c.silent ? kBound : kGenerous), c.silent);
    if (answers_last) answering->Join();
  }
}

// The compositor's socket named absolute or under the runtime folder; only one that answers
// the first request counts.
TEST(WaylandProbe, CountsOnlyACompositorThatAnswers) {
  testing_support::TempFolder folder;
  ASSERT_FALSE(folder.dir.empty());
  const std::string dir = folder.dir.substr(0, folder.dir.size() - 1);
  auto silent = UnixListener(dir + "/silent");
  auto answering = UnixListener(dir + "/answering");
  ASSERT_GE(silent->fd, 0);
  ASSERT_GE(answering->fd, 0);
  EXPECT_FALSE(platform::WaylandCompositorAnswers("silent", dir, kBound));
  EXPECT_FALSE(platform::WaylandCompositorAnswers(dir + "/silent", "", kBound));
  EXPECT_FALSE(platform::WaylandCompositorAnswers("missing", dir, kBound));
  EXPECT_FALSE(platform::WaylandCompositorAnswers("answering", "", kBound));
  EXPECT_FALSE(platform::WaylandCompositorAnswers("", dir, kBound));
  answering->AnswerOnce();
  EXPECT_TRUE(platform::WaylandCompositorAnswers("answering", dir, kGenerous));
  answering->Join();
}

}  // namespace
