// The session every shell runs a report through, over a fake shell: the run on its own thread
// hands the window values and never waits for it, a shell that goes away takes nothing more,
// and closing stores the placement. No GUI library, so it runs on both systems.
#include "app/report_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "config/settings_place.h"
#include "config/window_pos.h"
#include "platform/file_io.h"
#include "support/temp_folder.h"

namespace {

// A start with no parameters whose standard input holds input; with a release, standard input
// ends only once it is set.
class FakeSources final : public ReportSources {
 public:
  FakeSources(std::string input, std::shared_future<void> release = {})
      : input_(std::move(input)), release_(std::move(release)) {}
  bool ReadStdIn(const TextAppend& append) override {
    if (release_.valid()) release_.wait();
    append(input_);
    return true;
  }

 private:
  std::string input_;
  std::shared_future<void> release_;
};

Launch FakeLaunch(const std::string& folder) { return {"tarvel", {folder + "tarvel"}, "HOME=/home/me\r\n", {}}; }

// A window stand-in that only records: what the session posts waits until the test runs it.
class RecordingShell : public ReportShell {
 public:
  void Post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  void ShowReport(ReportBytes report) override {
    calls.push_back("show");
    shown = report.bytes;
  }
  void ShowStatus(const std::string& line) override { calls.push_back("status " + line); }
  void SetBusy(bool on) override { calls.push_back(on ? "busy" : "idle"); }
  void End() override { calls.push_back("end"); }
  TWindowBounds OuterBounds() const override { return {11, 12, 313, 314}; }

  size_t Posted() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }
  // Runs every task posted so far, in order, here.
  void RunPosted() {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
  }

  std::vector<std::string> calls;
  std::string shown;

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> tasks_;
};

// Waits until done() holds; the bound is generous, for a loaded machine.
template <typename Done>
bool WaitUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The names of the files in folder that end with suffix.
size_t FilesEndingWith(const std::string& folder, const std::string& suffix) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().ends_with(suffix)) ++count;
  }
  return count;
}

class ReportSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.dir.empty()); }
  void WriteSettings(const std::string& ini) { ASSERT_TRUE(platform::WriteWholeFile(ConfigFileIn(dir()), ini)); }
  TWindowBounds StoredBounds() { return ReadWindowPos(ConfigFileIn(dir()), {-1, -1, -1, -1}); }
  const std::string& dir() const { return folder_.dir; }

 private:
  testing_support::TempFolder folder_;
};

// Copy as command asks the session for the line of the launch it was handed, made only when
// asked; a launch without one gives none.
TEST_F(ReportSessionTest, OffersTheCommandOfTheLaunchItWasHanded) {
  int made = 0;
  Launch launch = FakeLaunch(dir());
  launch.command_for_shell = [&made] {
    ++made;
    return std::string("cd -- /x && env -i -- /x/tarvel");
  };
  ReportSession session(std::move(launch), std::make_unique<FakeSources>(""), PlaceBeside(dir()));
  EXPECT_EQ(made, 0);
  EXPECT_EQ(session.LaunchCommand(), "cd -- /x && env -i -- /x/tarvel");
  EXPECT_EQ(made, 1);
  const ReportSession without(FakeLaunch(dir()), std::make_unique<FakeSources>(""), PlaceBeside(dir()));
  EXPECT_EQ(without.LaunchCommand(), "");
}

// The run hands the window values to pick up on the window's thread and never waits for it:
// it has ended, files written, before the window took anything.
TEST_F(ReportSessionTest, HandsOffByValues) {
  WriteSettings("[General]\nAutoExit=1\nSaveWindowPos=1\n[LogTo]\nFile=1\n");
  ReportSession session(FakeLaunch(dir()), std::make_unique<FakeSources>("typed\r\n"), PlaceBeside(dir()));
  RecordingShell shell;
  session.Start(shell);
  ASSERT_TRUE(WaitUntil([&] { return !session.Running(); }));
  EXPECT_EQ(shell.calls, std::vector<std::string>{});
  EXPECT_EQ(FilesEndingWith(dir(), "_LOG.txt"), 1u);

  shell.RunPosted();
  // The head first, then the input's progress: one post, which shows the latest line (here, none
  // any more).
  const std::vector<std::string> expected = {"busy", "show", "status ", "show", "idle", "end"};
  EXPECT_EQ(shell.calls, expected);
  EXPECT_TRUE(shell.shown.ends_with("* StdIn:\r\ntyped\r\n")) << shell.shown;

  // Only the first start runs.
  session.Start(shell);
  EXPECT_EQ(shell.Posted(), 0u);
  EXPECT_FALSE(session.Running());

  session.Closing(shell);
  EXPECT_EQ(StoredBounds(), (TWindowBounds{11, 12, 313, 314}));
}

// A shell that goes away while the run waits for input takes nothing more; the run still
// delivers its files.
TEST_F(ReportSessionTest, DetachedRunDeliversTheRest) {
  WriteSettings("[LogTo]\nFile=1\n[SaveToFile]\nStdInput=1\n");
  std::promise<void> release;
  ReportSession session(FakeLaunch(dir()), std::make_unique<FakeSources>("held\r\n", release.get_future().share()),
                        PlaceBeside(dir()));
  RecordingShell shell;
  session.Start(shell);
  ASSERT_TRUE(WaitUntil([&] { return shell.Posted() == 3; }));
  EXPECT_TRUE(session.Running());
  session.Detach();
  release.set_value();
  ASSERT_TRUE(WaitUntil([&] { return !session.Running(); }));
  EXPECT_EQ(shell.Posted(), 3u);
  EXPECT_EQ(FilesEndingWith(dir(), "_SIN.txt"), 1u);
  EXPECT_EQ(FilesEndingWith(dir(), "_LOG.txt"), 1u);
  shell.RunPosted();
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"busy", "show", "status "}));
}

// Without the switch, closing leaves the settings file as it was.
TEST_F(ReportSessionTest, ClosingStoresOnlyWhenAsked) {
  const std::string ini = "[General]\r\nSaveWindowPos=0\r\n[WindowPos]\r\nWidth=300\r\n";
  WriteSettings(ini);
  ReportSession session(FakeLaunch(dir()), std::make_unique<FakeSources>(""), PlaceBeside(dir()));
  RecordingShell shell;
  session.Closing(shell);
  std::string bytes;
  ASSERT_EQ(platform::ReadWholeFile(ConfigFileIn(dir()), bytes), platform::FileRead::kRead);
  EXPECT_EQ(bytes, ini);
  EXPECT_EQ(session.RequestedBounds().Width, 300);
}

}  // namespace
