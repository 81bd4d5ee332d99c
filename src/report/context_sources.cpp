/*
 * Connects the report run to the real process by answering the ReportSources interface with
 * platform calls. The object keeps no state of its own, so each answer comes from the platform
 * layer at the time of the call. What was recorded at process start reaches the run separately, as
 * a Launch built from CapturedStart.
 */
#include "report/context_sources.h"

#include "platform/clock.h"
#include "platform/directory_list.h"
#include "platform/file_io.h"
#include "platform/launch_context.h"
#include "platform/process_start.h"
#include "platform/stdin_reader.h"
#include "report/output_file_names.h"
#include "text/launch_record.h"

namespace {

// The largest earlier record read. Tarvel's own records stay far below it (the command line
// and environment a launch can carry); a larger file is skipped, not read.
constexpr size_t kMaxRecordBytes = size_t{8} << 20;

class ProcessReportSources final : public ReportSources {
 public:
  size_t ExpectedStdInSize() override { return platform::ExpectedStdInSize(); }
  bool ReadStdIn(const TextAppend& append) override { return platform::ReadStdInLines(append); }
  bool ReadStdInAsReceived(const TextAppend& append, const TextAppend& received) override {
    return platform::ReadStdInLines(append, received);
  }
  std::vector<std::string> ContextLines() override { return platform::LaunchContextLines(); }
  std::vector<std::string> EnvironmentEntries() override { return platform::LaunchEnvironmentEntries(); }
  std::vector<std::string> RecordNames(const std::string& folder) override {
    // LaunchInsightRun puts the folder in front of each name again before it opens the file.
    return platform::FileNamesEndingWith(folder, kRecordFileSuffix);
  }
  std::optional<std::string> ReadFile(const std::string& path) override {
    std::string bytes;
    // Every outcome but kRead gives nothing, so the caller can't tell a missing file from one over
    // the limit.
    if (platform::ReadWholeFile(path, bytes, kMaxRecordBytes) != platform::FileRead::kRead) return std::nullopt;
    return bytes;
  }
  std::optional<int64_t> RecordTime(const std::string& path) override {
    std::string start;
    // Only the first kRecordTimeBytes are read, which keeps ordering a folder of many records
    // cheap. The time found there wins over the file's modification time, which a copy or an edit
    // can change; that one serves when the start can't be read or holds no time.
    if (platform::ReadFileStart(path, start, text::kRecordTimeBytes) == platform::FileRead::kRead) {
      if (const std::optional<int64_t> written = text::RecordTimeAtStart(start)) return written;
    }
    int64_t modified = 0;
    if (!platform::FileModifiedTime(path, modified)) return std::nullopt;
    return modified;
  }
  std::optional<int64_t> UtcNow() override { return platform::UtcNowNanoseconds(); }
  std::optional<text::LaunchOrigin> Origin() override {
    return text::LaunchOrigin{.parent_program = platform::LaunchParentProgram(), .terminal = platform::LaunchTerminal()};
  }
  std::optional<std::string> NewFileRefusal(const std::string& folder) override {
    return platform::NewFileRefusal(folder);
  }
};

}  // namespace

Launch CapturedLaunch() {
  const platform::ProcessStart& start = platform::CapturedStart();
  return {start.raw_command_line, start.params, start.environment_text, start.environment_value_breaks};
}

std::unique_ptr<ReportSources> ProcessSources() { return std::make_unique<ProcessReportSources>(); }
