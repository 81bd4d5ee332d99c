#include "platform/spill_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/process_start.h"
#include "report/output_sinks.h"
#include "report/report_run.h"
#include "support/seeded_bytes.h"
#include "support/temp_folder.h"

namespace {

using testing_support::SeededBytes;
using testing_support::TempFolder;

// Standard output of this process pointed at another file while it lives; what arrived there
// is collected by Finish.
class StdOutKind {
 public:
  enum Kind { kFile, kPipe, kDevNull, kNonBlockingPipe };

  StdOutKind(Kind kind, const std::string& dir) : kind_(kind), path_(dir + "out") {
    saved_ = dup(STDOUT_FILENO);
    int target = -1;
    if (kind == kFile) target = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (kind == kDevNull) target = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (kind == kPipe || kind == kNonBlockingPipe) {
      int fds[2];
      EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
      if (kind == kNonBlockingPipe) fcntl(fds[1], F_SETFL, O_NONBLOCK);
      target = fds[1];
      reader_ = std::thread([this, in = fds[0]] {
        // A slow reader: the writer finds the pipe full first.
        if (kind_ == kNonBlockingPipe) usleep(50000);
        char block[65536];
        for (ssize_t n; (n = read(in, block, sizeof block)) != 0;) {
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) break;
          piped_.append(block, static_cast<size_t>(n));
        }
        close(in);
      });
    }
    dup2(target, STDOUT_FILENO);
    close(target);
  }
  ~StdOutKind() { Finish(); }

  // What reached standard output; for the null device, nothing can be read back.
  std::string Finish() {
    if (saved_ >= 0) {
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
      saved_ = -1;
      if (reader_.joinable()) reader_.join();
    }
    if (kind_ == kFile) {
      std::string bytes;
      int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      char block[65536];
      for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) bytes.append(block, static_cast<size_t>(n));
      close(fd);
      return bytes;
    }
    return piped_;
  }

 private:
  Kind kind_;
  std::string path_;
  int saved_ = -1;
  std::thread reader_;
  std::string piped_;
};

struct OutputKindCase {
  const char* name;
  StdOutKind::Kind kind;
};
const OutputKindCase kOutputKinds[] = {
    {"a regular file", StdOutKind::kFile},
    {"a pipe", StdOutKind::kPipe},
    {"the null device", StdOutKind::kDevNull},
    {"a pipe left non-blocking, read late", StdOutKind::kNonBlockingPipe},
};

class SpillStoreTest : public ::testing::Test {
 protected:
  // As the program starts: a pipe whose reader has gone fails a write, and sends no signal.
  static void SetUpTestSuite() { platform::CaptureLaunch(0, nullptr); }
  void SetUp() override { ASSERT_FALSE(folder_.dir.empty()); }
  TempFolder folder_;
};

// Below, at and just above the threshold, fed in pieces of several sizes: the bytes stay in
// memory up to it and go to the file beyond it, and come back the same whichever way they
// are read, to every kind of standard output.
TEST_F(SpillStoreTest, KeepsEveryByteOnEitherSideOfTheThreshold) {
  constexpr size_t kThreshold = 300000;
  const struct {
    const char* name;
    size_t size;
    bool in_file;
  } kSizes[] = {
      {"below", kThreshold - 1, false},
      {"at", kThreshold, false},
      {"above", kThreshold + 1, true},
      {"far above", 5 * kThreshold + 17, true},
  };
  SeededBytes random(15);
  for (const auto& size : kSizes) {
    const std::string bytes = random.Bytes(size.size);
    for (const OutputKindCase& output : kOutputKinds) {
      SCOPED_TRACE(std::string(size.name) + ", standard output " + output.name);
      platform::SpillStore store(kThreshold);
      for (size_t at = 0; at < bytes.size();) {
        const size_t piece = 1 + random.Next() % 70000;
        ASSERT_TRUE(store.Append(std::string_view(bytes).substr(at, piece)));
        at += piece;
      }
      EXPECT_EQ(store.in_file(), size.in_file);
      EXPECT_EQ(store.size(), bytes.size());
      std::string out;
      bool copied = false;
      {
        StdOutKind redirect(output.kind, folder_.dir);
        copied = store.CopyToStdOut(0, 10) && store.CopyToStdOut(10, bytes.size() - 10);
        out = redirect.Finish();
      }
      EXPECT_TRUE(copied);
      if (output.kind != StdOutKind::kDevNull) {
        EXPECT_TRUE(out == bytes);
      }
      const auto [keeper, view] = store.Share();
      ASSERT_TRUE(keeper != nullptr);
      EXPECT_TRUE(view == bytes);
    }
  }
}

TEST_F(SpillStoreTest, TruncatedBackToAnEarlierSize) {
  for (size_t size : {size_t{1000}, size_t{400000}}) {
    SCOPED_TRACE(size);
    platform::SpillStore store(100000);
    const std::string bytes = SeededBytes(7).Bytes(size);
    ASSERT_TRUE(store.Append(bytes));
    store.Truncate(500);
    ASSERT_TRUE(store.Append("tail"));
    EXPECT_EQ(store.Share().second, bytes.substr(0, 500) + "tail");
  }
}

// A folder where no file can be made keeps the bytes in memory.
TEST_F(SpillStoreTest, StaysInMemoryWithoutATemporaryFile) {
  platform::SpillStore store(10, folder_.dir + "missing");
  ASSERT_TRUE(store.Append("more than ten bytes"));
  EXPECT_FALSE(store.in_file());
  EXPECT_EQ(store.Share().second, "more than ten bytes");
}

// The resident size, in KiB, of the mapping of this process that holds at (from smaps).
long ResidentKibAt(const void* at) {
  FILE* smaps = std::fopen("/proc/self/smaps", "r");
  if (smaps == nullptr) return -1;
  const auto address = reinterpret_cast<uintptr_t>(at);
  bool inside = false;
  long kib = -1;
  char line[512];
  while (kib < 0 && std::fgets(line, sizeof line, smaps) != nullptr) {
    unsigned long start = 0, end = 0;
    if (std::sscanf(line, "%lx-%lx ", &start, &end) == 2 && std::strchr(line, '-') < std::strchr(line, ' ')) {
      inside = start <= address && address < end;
    } else if (inside) {
      std::sscanf(line, "Rss: %ld kB", &kib);
    }
  }
  std::fclose(smaps);
  return kib;
}

// What the view has read through is given back page by page: where the bytes are a mapped
// file they leave this process's resident memory and still read the same; where they are
// memory of the process's own, giving the pages back would lose them, so nothing happens.
TEST_F(SpillStoreTest, ReleasedPagesLeaveResidentMemoryOnlyForAMappedFile) {
  constexpr size_t kSize = size_t{16} << 20;
  const std::string bytes = SeededBytes(3).Bytes(kSize);
  const struct {
    const char* name;
    size_t threshold;
    bool released;
  } kCases[] = {{"a mapped file", 0, true}, {"memory", kSize, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    platform::SpillStore store(c.threshold);
    ASSERT_TRUE(store.Append(bytes));
    ASSERT_EQ(store.in_file(), c.released);
    const auto [keeper, view] = store.Share();
    ASSERT_TRUE(view == bytes);  // every page read once
    const long before = ResidentKibAt(view.data());
    EXPECT_GE(before, long{kSize >> 10});
    // Given back in odd pieces, as indexing steps end anywhere.
    for (size_t at = 0; at < kSize; at += 1000003) platform::ReleaseMappedPages(keeper, view.substr(at, 1000003));
    const long after = ResidentKibAt(view.data());
    if (c.released) {
      EXPECT_LT(after, 64);
    } else {
      EXPECT_GE(after, long{kSize >> 10});
    }
    EXPECT_TRUE(view == bytes);
  }
}

// The real sinks over a small spill threshold, standard input larger than it.
class ReportInFilesTest : public SpillStoreTest {
 protected:
  std::string Read(const std::string& path) {
    std::string bytes;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "(missing)";
    char block[65536];
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) bytes.append(block, static_cast<size_t>(n));
    close(fd);
    return bytes;
  }

  // Standard input handed on in pieces of 4 KiB.
  struct InputSources : ReportSources {
    explicit InputSources(std::string bytes) : input(std::move(bytes)) {}
    bool ReadStdIn(const TextAppend& append) override {
      for (size_t at = 0; at < input.size(); at += 4096) append(std::string_view(input).substr(at, 4096));
      return true;
    }
    std::string input;
  };
  // A view that hands what it is shown to shown.
  struct ShownScreen : ReportScreen {
    explicit ShownScreen(std::function<void(ReportBytes)> to) : shown(std::move(to)) {}
    void ShowReport(ReportBytes report) override { shown(std::move(report)); }
    std::function<void(ReportBytes)> shown;
  };
  const Launch launch_{"tarvel", {"/t/tarvel"}, "A=1\r\n"};

  static constexpr const char* kHead = "* Commandline: tarvel\r\n* Params:\r\nParam 0: /t/tarvel\r\n* Environment:\r\nA=1\r\n* StdIn:\r\n";
};

// Whichever stores hold the report (the log file, the spill store in memory or in its file,
// the head and the standard-input file), every sink gets the same bytes; a folder that can't
// be written leaves its files missing and standard output whole.
TEST_F(ReportInFilesTest, EverySinkGetsTheSameBytes) {
  const std::string input = SeededBytes(3).Bytes(200000) + "\r\n";
  const std::string report = kHead + input;
  const struct {
    const char* name;
    TConfig config;
    size_t threshold;
    bool writable;
  } kCases[] = {
      {"log file and standard output", {.LogToFile = true, .LogToStdOut = true}, 1000, true},
      {"standard-input file and standard output", {.LogToStdOut = true, .SaveToFileStdInput = true}, 1000, true},
      {"standard output alone, spilled", {.LogToStdOut = true}, 1000, true},
      {"standard output alone, in memory", {.LogToStdOut = true}, 1 << 20, true},
      {"everything, spilled", {true, true, true, true, true, true, true, true}, 1000, true},
      {"everything, unwritable folder", {true, true, true, true, true, true, true, true}, 1000, false},
      {"files and standard output, unwritable folder",
       {.LogToFile = true, .LogToStdOut = true, .SaveToFileStdInput = true}, 1000, false},
  };
  for (const auto& c : kCases) {
    for (const OutputKindCase& output : kOutputKinds) {
      SCOPED_TRACE(std::string(c.name) + ", standard output " + output.name);
      TempFolder files;
      const std::string prefix = c.writable ? files.dir + "P" : files.dir + "missing/P";
      ProcessOutput sinks(c.threshold);
      std::string shown;
      ShownScreen view([&](ReportBytes report) { shown = report.bytes; });
      std::string out;
      {
        StdOutKind redirect(output.kind, folder_.dir);
        InputSources sources(input);
        RunReport(c.config, prefix, launch_, sources, sinks, view);
        out = redirect.Finish();
      }
      if (output.kind != StdOutKind::kDevNull) {
        EXPECT_TRUE(out == (c.config.LogToStdOut ? report : ""));
      }
      EXPECT_TRUE(shown == (c.config.LogToScreen ? report : ""));
      const bool kept = c.writable;
      EXPECT_TRUE(Read(prefix + "_LOG.txt") == (c.config.LogToFile && kept ? report : "(missing)"));
      EXPECT_TRUE(Read(prefix + "_SIN.txt") == (c.config.SaveToFileStdInput && kept ? input : "(missing)"));
    }
  }
}

// The view keeps bytes nobody else can reach: the side files shortened, rewritten or removed
// while it shows them change nothing in it and cannot fault it.
TEST_F(ReportInFilesTest, FilesChangedUnderTheViewLeaveItAsItWas) {
  const std::string input = SeededBytes(4).Bytes(3 << 20) + "\r\n";
  for (size_t threshold : {size_t{1} << 30, size_t{4096}}) {
    SCOPED_TRACE(threshold);
    TempFolder files;
    std::shared_ptr<const void> keeper;
    std::string_view view;
    {
      ProcessOutput sinks(threshold);
      ShownScreen shown([&](ReportBytes report) {
        keeper = std::move(report.keeper);
        view = report.bytes;
      });
      InputSources sources(input);
      RunReport({.LogToScreen = true, .LogToFile = true, .SaveToFileStdInput = true}, files.dir + "P", launch_, sources,
                sinks, shown);
    }
    ASSERT_EQ(truncate((files.dir + "P_LOG.txt").c_str(), 0), 0);
    ASSERT_EQ(truncate((files.dir + "P_SIN.txt").c_str(), 10), 0);
    ASSERT_EQ(unlink((files.dir + "P_SIN.txt").c_str()), 0);
    // Reading every byte would fault on a mapping of a shortened file.
    EXPECT_TRUE(view == std::string(kHead) + input);
  }
}

}  // namespace
