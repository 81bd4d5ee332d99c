// The list of named temporary files that an end skipping destructors removes. Every case
// runs in a child process of its own: an end, once begun, makes no name any more.
#include "platform/named_temporaries.h"
#include "platform/named_temporaries_posix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/fd_posix.h"
#include "platform/file_io.h"
#include "support/temp_folder.h"

namespace {

using platform::ListedName;
using platform::MakeListedName;
using testing_support::TempFolder;

ListedName MakeFile(const std::string& dir) {
  return MakeListedName(dir + ".tarvel-XXXXXX", [](const char* name) {
    const int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    return fd >= 0;
  });
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> TemporaryNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.starts_with(".tarvel-") && name != ".tarvel-foreign") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

// A child running body, which tells the parent through tell when it is ready and may then
// wait, through AwaitGo(go), until the parent lets it go on (or ends it). The parent gets the
// child's words up to the first newline.
struct Child {
  pid_t pid = -1;
  std::string words;
  int go = -1;  // closed by the parent to let the child go on
};

Child StartChild(const std::function<void(int tell, int go)>& body) {
  int told[2], go[2];
  if (pipe2(told, O_CLOEXEC) != 0) return {};
  if (pipe2(go, O_CLOEXEC) != 0) return {};
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    close(told[0]);
    close(go[1]);
    body(told[1], go[0]);
    std::_Exit(0);
  }
  close(told[1]);
  close(go[0]);
  child.go = go[1];
  char c;
  while (read(told[0], &c, 1) == 1 && c != '\n') child.words += c;
  close(told[0]);
  return child;
}

// Waits for the child's end; let_go first lets it go on, otherwise it is held until it ends.
int WaitFor(Child& child, bool let_go) {
  if (let_go) close(child.go);
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!let_go) close(child.go);
  return status;
}

void Tell(int fd, const std::string& words) { platform::WriteAll(fd, words + "\n"); }

// Waits until the parent closes its end (or ends this process). By poll, in which a
// ThreadSanitizer build still runs a signal's handler at once.
void AwaitGo(int go) {
  pollfd closed {go, POLLIN, 0};
  while (poll(&closed, 1, -1) < 0 && errno == EINTR) {
  }
}

// Each way of ending removes what is still listed and nothing else: not a file put in place
// under its own name, not another program's file of the same look. A signal still ends the
// process by that signal.
TEST(NamedTemporaries, EveryEndRemovesTheListedNamesAndNothingElse) {
  struct Case {
    const char* name;
    int signal;  // 0: the end at once that a window's Exit makes while input is pending
  };
  const Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"exit at once", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ASSERT_TRUE(platform::WriteWholeFile(folder.dir + ".tarvel-foreign", "someone else's"));
    Child child = StartChild([&](int tell, int go) {
      ListedName pending = MakeFile(folder.dir);
      ListedName placed = MakeFile(folder.dir);
      if (!pending || !placed || rename(placed.name().c_str(), (folder.dir + "placed").c_str()) != 0) std::_Exit(2);
      placed.Unlist();
      platform::RemoveNamedTemporariesOnSignals();
      Tell(tell, pending.name());
      AwaitGo(go);
      platform::RemoveNamedTemporaries();
      std::_Exit(0);
    });
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(Exists(child.words)) << child.words;
    if (c.signal != 0) kill(child.pid, c.signal);
    const int status = WaitFor(child, c.signal == 0);
    if (c.signal != 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(TemporaryNames(folder.dir), std::vector<std::string>{});
    EXPECT_TRUE(Exists(folder.dir + "placed"));
    EXPECT_TRUE(Exists(folder.dir + ".tarvel-foreign"));
  }
}

uint64_t StatusMask(const std::string& status, const std::string& name) {
  const size_t at = status.find("\n" + name + ":\t");
  return at == std::string::npos ? ~uint64_t{0} : std::strtoull(status.c_str() + at + name.size() + 3, nullptr, 16);
}

uint64_t Bit(int sig) { return uint64_t{1} << (sig - 1); }

// A signal the launcher left ignored gets no handler: it still ends nothing and removes
// nothing, and a program executed afterwards finds it ignored, no signal caught and the
// blocked mask as it was.
TEST(NamedTemporaries, SignalsLeftIgnoredStayIgnoredAndAnExecutedProgramSeesTheStartsState) {
  TempFolder folder;
  std::string own;
  ASSERT_EQ(platform::ReadWholeFile("/proc/self/status", own), platform::FileRead::kRead);
  const std::string status_file = folder.dir + "status";
  Child child = StartChild([&](int tell, int) {
    std::signal(SIGTERM, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    platform::RemoveNamedTemporariesOnSignals();
    const ListedName pending = MakeFile(folder.dir);
    raise(SIGTERM);
    struct sigaction term {}, hup {};
    sigaction(SIGTERM, nullptr, &term);
    sigaction(SIGHUP, nullptr, &hup);
    if (!pending || term.sa_handler != SIG_IGN || hup.sa_handler == SIG_DFL) std::_Exit(2);
    Tell(tell, pending.name());
    const int out = open(status_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0) std::_Exit(4);
    execl("/bin/cat", "cat", "/proc/self/status", static_cast<char*>(nullptr));
    std::_Exit(5);
  });
  ASSERT_GT(child.pid, 0);
  const int status = WaitFor(child, true);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Exists(child.words)) << child.words;
  std::string seen;
  ASSERT_EQ(platform::ReadWholeFile(status_file, seen), platform::FileRead::kRead);
  EXPECT_EQ(StatusMask(seen, "SigIgn"), StatusMask(own, "SigIgn") | Bit(SIGTERM));
  EXPECT_EQ(StatusMask(seen, "SigBlk"), StatusMask(own, "SigBlk") | Bit(SIGUSR1));
  EXPECT_EQ(StatusMask(seen, "SigCgt"), 0u);
}

// Threads keep making names (a spill store's instant, a side file held until the end) while
// the end comes: once it has, none is left and none is made any more.
TEST(NamedTemporaries, AnEndAmidThreadsMakingNamesLeavesNone) {
  struct Case {
    const char* name;
    int signal;
  };
  const Case cases[] = {{"SIGTERM", SIGTERM}, {"exit at once", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    Child child = StartChild([&](int tell, int go) {
      platform::RemoveNamedTemporariesOnSignals();
      std::atomic<int> made{0};
      std::atomic<bool> looked{false};
      std::vector<std::thread> threads;
      for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
          std::vector<ListedName> held;
          while (ListedName name = MakeFile(folder.dir)) {
            ++made;
            if (t % 2 == 0 && held.size() < 4) {
              held.push_back(std::move(name));
            } else {
              unlink(name.name().c_str());
            }
          }
          // Refused once the end has begun; what is held stays held until the folder is seen,
          // and goes as an owner lets it go: removed, then unlisted.
          while (!looked.load()) std::this_thread::yield();
          for (const ListedName& name : held) unlink(name.name().c_str());
        });
      }
      while (made.load() < 200) std::this_thread::yield();
      Tell(tell, "making");
      AwaitGo(go);
      platform::RemoveNamedTemporaries();
      const bool none_left = TemporaryNames(folder.dir).empty();
      looked = true;
      for (std::thread& thread : threads) thread.join();
      std::exit(none_left && !MakeFile(folder.dir) ? 0 : 6);
    });
    ASSERT_GT(child.pid, 0);
    ASSERT_EQ(child.words, "making");
    if (c.signal != 0) kill(child.pid, c.signal);
    const int status = WaitFor(child, c.signal == 0);
    if (c.signal != 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(TemporaryNames(folder.dir), std::vector<std::string>{});
  }
}

}  // namespace
