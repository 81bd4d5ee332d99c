#include "report/context_sources.h"

#include "platform/directory_list.h"
#include "platform/file_io.h"
#include "platform/launch_context.h"
#include "platform/process_start.h"
#include "platform/stdin_reader.h"
#include "report/output_file_names.h"

namespace {

class ProcessReportSources final : public ReportSources {
 public:
  size_t ExpectedStdInSize() override { return platform::ExpectedStdInSize(); }
  bool ReadStdIn(const TextAppend& append) override { return platform::ReadStdInLines(append); }
  std::vector<std::string> ContextLines() override { return platform::LaunchContextLines(); }
  std::vector<std::string> EnvironmentEntries() override { return platform::LaunchEnvironmentEntries(); }
  std::vector<std::string> RecordNames(const std::string& folder) override {
    return platform::FileNamesEndingWith(folder, kRecordFileSuffix);
  }
  std::optional<std::string> ReadFile(const std::string& path) override {
    std::string bytes;
    if (platform::ReadWholeFile(path, bytes) != platform::FileRead::kRead) return std::nullopt;
    return bytes;
  }
};

}  // namespace

Launch CapturedLaunch() {
  const platform::ProcessStart& start = platform::CapturedStart();
  return {start.raw_command_line, start.params, start.environment_text};
}

std::unique_ptr<ReportSources> ProcessSources() { return std::make_unique<ProcessReportSources>(); }
