// The window placement store killed at random moments: the settings file must always be one
// a store could have left whole, and the temporary files of killed stores must not pile up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "config/window_pos.h"
#include "platform/file_io.h"
#include "support/seeded_bytes.h"
#include "support/temp_folder.h"

namespace {

// Settings text with {T}, {L}, {H} and {W} standing for the stored Top, Left, Height, Width.
struct StoreCase {
  const char* name;
  std::string original;
  std::string placed;
};

std::string Fill(std::string text, const std::string& top, const std::string& left, const std::string& height,
                 const std::string& width) {
  const std::pair<const char*, const std::string*> slots[] = {{"{T}", &top}, {"{L}", &left}, {"{H}", &height},
                                                              {"{W}", &width}};
  for (const auto& [slot, value] : slots) {
    size_t at = text.find(slot);
    text.replace(at, 3, *value);
  }
  return text;
}

std::string Placed(const StoreCase& c, int i) {
  return Fill(c.placed, std::to_string(i), std::to_string(-i), std::to_string(i + 1), std::to_string(i + 2));
}

// A long run of comments makes each store write long enough for kills to land inside it.
std::string Padding() {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "; comment line " + std::to_string(i) + ", kept byte for byte by every store\r\n";
  return text;
}

std::vector<StoreCase> Cases() {
  const std::string head = "; Tarvel settings\r\n[General]\r\nAutoExit=0\r\nSaveWindowPos=1\r\n\r\n";
  const std::string placement =
      "; where the window was\r\n[WindowPos]\r\ntop={T}\r\nLeft ={L}\r\n; size follows\r\nHeight={H}\r\nWidth={W}\r\n\r\n";
  const std::string tail = "[LogTo]\r\nScreen=1\r\n" + Padding() + "; the end";
  const std::string without = head + "[LogTo]\r\nScreen=1\r\n" + Padding() + "StdOut=1";
  return {
      {"placement among other sections, keys spelt oddly", Fill(head + placement + tail, "$10", " -3", "7 ; x", "\"8\""),
       head + placement + tail},
      {"no placement yet: the section is added at the end", without,
       without + "\r\n[WindowPos]\r\nTop={T}\r\nLeft={L}\r\nHeight={H}\r\nWidth={W}\r\n"},
  };
}

// The i of a file a store produced, read from the text before its Top value.
bool StoredIndex(const StoreCase& c, const std::string& file, int& i) {
  const std::string before = c.placed.substr(0, c.placed.find("{T}"));
  if (file.compare(0, before.size(), before) != 0) return false;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(file.c_str() + before.size(), &end, 10);
  if (errno != 0 || end == file.c_str() + before.size() || value < 0 || value > 1000000) return false;
  i = static_cast<int>(value);
  return true;
}

std::vector<std::string> OtherFiles(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != ".." && name != "Tarvel.ini") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Reads the store loop's next signal byte; false when it ended instead.
bool NextByte(int fd) {
  char byte = 0;
  ssize_t n;
  do {
    n = read(fd, &byte, 1);
  } while (n < 0 && errno == EINTR);
  return n == 1;
}

// A store loop, started and about to store; pid -1 when it can't start. progress gives the
// byte it writes once its first store has finished.
struct StoreLoop {
  pid_t pid = -1;
  int progress = -1;
};

StoreLoop StartStoreLoop(const std::string& path) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(ready[1], STDOUT_FILENO);
    execl(STORE_LOOP_BINARY, STORE_LOOP_BINARY, path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  if (pid < 0 || !NextByte(ready[0])) {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    close(ready[0]);
    return {};
  }
  return {pid, ready[0]};
}

TEST(KillStoreEndToEnd, SettingsFileIsAlwaysWholeAfterAKill) {
  constexpr int kKills = 200;
  testing_support::SeededBytes random(20260);
  for (const StoreCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    testing_support::TempFolder folder;
    ASSERT_FALSE(folder.dir.empty());
    const std::string& dir = folder.dir;
    const std::string path = dir + "Tarvel.ini";
    ASSERT_TRUE(platform::WriteWholeFile(path, c.original));

    int stores_seen = 0;
    std::string last = c.original;
    size_t strays = 0;
    for (int run = 0; run < kKills; ++run) {
      SCOPED_TRACE("kill " + std::to_string(run));
      const StoreLoop loop = StartStoreLoop(path);
      ASSERT_GT(loop.pid, 0);
      // Every tenth kill comes only after a finished store, so that stores are seen to finish
      // however slow the machine; the others land anywhere in the first 20 ms.
      const bool after_a_store = run % 10 == 0;
      if (after_a_store) EXPECT_TRUE(NextByte(loop.progress));
      usleep(static_cast<useconds_t>(random.Next() % 20001));
      kill(loop.pid, SIGKILL);
      close(loop.progress);
      int status = 0;
      waitpid(loop.pid, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the store loop stopped by itself";

      std::string file;
      ASSERT_TRUE(platform::ReadWholeFile(path, file) == platform::FileRead::kRead);
      int i = -1;
      if (file != c.original) {
        ASSERT_TRUE(StoredIndex(c, file, i)) << "not a file a store writes: " << file.substr(0, 300);
        ASSERT_TRUE(file == Placed(c, i)) << "a mix or a truncation: " << file.size() << " bytes, stored index " << i;
      }
      if (file != last) ++stores_seen;
      last = file;

      // A kill between creating the temporary file and renaming it leaves that one file.
      std::vector<std::string> others = OtherFiles(dir);
      for (const std::string& name : others) {
        EXPECT_TRUE(name.size() == 14 && name.compare(0, 8, ".tarvel-") == 0) << name;
      }
      ASSERT_LE(others.size(), strays + 1) << "more than one file left by one kill";
      strays = others.size();
    }
    EXPECT_GT(stores_seen, 0) << "no store finished before its kill: the test proved nothing";

    // Leftovers don't hinder the next store.
    ASSERT_TRUE(WriteWindowPos(path, TWindowBounds{.Left = -42, .Top = 42, .Width = 44, .Height = 43}));
    std::string file;
    ASSERT_TRUE(platform::ReadWholeFile(path, file) == platform::FileRead::kRead);
    EXPECT_EQ(file, Placed(c, 42));
    std::printf("[ note     ] %s: %d kills, %d changed the file, %zu temporary files left behind\n", c.name, kKills,
                stores_seen, strays);
  }
}

}  // namespace
