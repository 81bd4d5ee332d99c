// Files put in place by AtomicFile from several threads at once, as the run's thread and the
// window's thread do at close: each one whole under its own name, and no temporary file left.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "support/temp_folder.h"

namespace {

TEST(AtomicFile, ThreadsCommitSideBySide) {
  testing_support::TempFolder folder;
  ASSERT_FALSE(folder.dir.empty());
  constexpr int kThreads = 4;
  constexpr int kFiles = 50;
  std::vector<std::thread> threads;
  std::vector<int> committed(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kFiles; ++i) {
        const std::string name = std::to_string(t) + "-" + std::to_string(i);
        platform::AtomicFile file(folder.dir + name + ".txt");
        if (file.Write(name + "\r\n") && file.Commit()) ++committed[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.dir)) {
    ++files;
    const std::string name = entry.path().filename().string();
    ASSERT_TRUE(name.ends_with(".txt")) << "left behind: " << name;
    std::string bytes;
    ASSERT_EQ(platform::ReadWholeFile(entry.path().string(), bytes), platform::FileRead::kRead);
    EXPECT_EQ(bytes, name.substr(0, name.size() - 4) + "\r\n");
  }
  EXPECT_EQ(files, size_t{kThreads * kFiles});
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(committed[t], kFiles) << "thread " << t;
}

}  // namespace
