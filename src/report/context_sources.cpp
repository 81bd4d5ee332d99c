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
  explicit ProcessReportSources(const platform::ProcessLaunch& launch) : launch_(launch) {}

  size_t ExpectedStdInSize() override { return platform::ExpectedStdInSize(launch_.start); }
  bool ReadStdIn(const TextAppend& append) override { return platform::ReadStdInLines(launch_.start, append); }
  bool ReadStdInAsReceived(const TextAppend& append, const TextAppend& received) override {
    return platform::ReadStdInLines(launch_.start, append, received);
  }
  std::vector<std::string> ContextLines() override { return platform::LaunchContextLines(launch_); }
  std::vector<std::string> DesktopEntryLines() override { return platform::LaunchDesktopEntryLines(launch_); }
  // The same entries the report's environment text was made from.
  std::vector<std::string> EnvironmentEntries() override { return launch_.start.environment; }
  std::vector<std::string> RecordNames(const std::string& folder) override {
    return platform::FileNamesEndingWith(folder, kRecordFileSuffix);
  }
  std::optional<std::string> ReadFile(const std::string& path) override {
    std::string bytes;
    if (platform::ReadWholeFile(path, bytes, kMaxRecordBytes) != platform::FileRead::kRead) return std::nullopt;
    return bytes;
  }
  std::optional<int64_t> RecordTime(const std::string& path) override {
    std::string start;
    if (platform::ReadFileStart(path, start, text::kRecordTimeBytes) == platform::FileRead::kRead) {
      if (const std::optional<int64_t> written = text::RecordTimeAtStart(start)) return written;
    }
    int64_t modified = 0;
    if (!platform::FileModifiedTime(path, modified)) return std::nullopt;
    return modified;
  }
  std::optional<int64_t> UtcNow() override { return platform::UtcNowNanoseconds(); }
  std::optional<text::LaunchOrigin> Origin() override {
    return text::LaunchOrigin{.parent_program = platform::LaunchParentProgram(launch_),
                              .terminal = platform::LaunchTerminal(launch_)};
  }
  std::optional<std::string> NewFileRefusal(const std::string& folder) override {
    return platform::NewFileRefusal(folder);
  }

 private:
  const platform::ProcessLaunch& launch_;
};

}  // namespace

Launch ReportLaunch(const platform::ProcessLaunch& launch) {
  const platform::ProcessStart& start = launch.start;
  Launch report;
  report.command_line = start.raw_command_line;
  report.params = start.params;
  report.environment_text = platform::EnvironmentText(start.environment, report.environment_value_breaks);
  report.command_for_shell = [&launch] { return platform::LaunchCommandForShell(launch); };
  return report;
}

std::unique_ptr<ReportSources> ProcessSources(const platform::ProcessLaunch& launch) {
  return std::make_unique<ProcessReportSources>(launch);
}
