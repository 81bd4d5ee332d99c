#include "report/launch_insight.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/directory_list.h"
#include "platform/file_io.h"
#include "platform/launch_context.h"
#include "text/launch_changes.h"
#include "text/launch_record.h"
#include "text/line_end.h"

namespace {

// Unreadable records passed over before the search gives up: a folder full of foreign files
// must not hold the report up.
constexpr size_t kMaxSkipped = 16;

// The largest earlier record read. Tarvel's own records stay far below it (the command line
// and environment a launch can carry); a larger file is skipped, not read.
constexpr size_t kMaxRecordBytes = size_t{8} << 20;

// The prefix is a folder and a time stamp; either separator ends the folder on either system,
// since a stamp holds neither.
size_t StampStart(const std::string& prefix) {
  const size_t slash = prefix.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string Section(std::string_view title, const std::vector<std::string>& lines) {
  std::string out(title);
  out += text::kCrLf;
  for (const std::string& line : lines) {
    out += line;
    out += text::kCrLf;
  }
  return out;
}

}  // namespace

LaunchInsightRun::LaunchInsightRun(const InsightConfig& config, LaunchInsightSources sources, std::string output_prefix)
    : config_(config), sources_(std::move(sources)), prefix_(std::move(output_prefix)) {}

const std::vector<std::string>& LaunchInsightRun::Context() {
  if (!context_) context_ = sources_.context_lines ? sources_.context_lines() : std::vector<std::string>{};
  return *context_;
}

const text::LaunchRecord& LaunchInsightRun::Now(const std::string& command_line, const std::vector<std::string>& params,
                                               std::string_view stdin_text) {
  if (!now_) {
    now_.emplace();
    if (sources_.utc_now) now_->written_utc = sources_.utc_now();
    now_->stamp = prefix_.substr(StampStart(prefix_));
    now_->command_line = command_line;
    now_->params = params;
    now_->environment = sources_.environment_entries ? sources_.environment_entries() : std::vector<std::string>{};
    now_->context = Context();
    now_->stdin_summary = text::SummarizeStdIn(stdin_text);
  }
  return *now_;
}

std::string LaunchInsightRun::ContextSection(
    const std::function<void(std::string_view suffix, std::string_view text)>& save) {
  const InsightConfig& config = config_;
  if (!config.ReportContext && !config.SaveToFileContext) return {};
  const std::string section = Section("* Context:", Context());
  if (config.SaveToFileContext) save(kContextFileSuffix, std::string_view(section).substr(section.find('\n') + 1));
  return config.ReportContext ? section : std::string();
}

std::string LaunchInsightRun::ChangesSection(const std::string& command_line, const std::vector<std::string>& params,
                                             std::string_view stdin_text) {
  if (!config_.ReportChanges) return {};
  const text::LaunchRecord& now = Now(command_line, params, stdin_text);

  const std::string folder = prefix_.substr(0, StampStart(prefix_));
  const std::string own = prefix_.substr(folder.size()) + std::string(kRecordFileSuffix);
  // Newest first by the time each record was written, not by its name: a name tells local
  // time, which a launch under another TZ or after the clock went back sees out of order.
  std::vector<std::pair<int64_t, std::string>> records;
  for (std::string& name : sources_.record_names ? sources_.record_names(folder) : std::vector<std::string>{}) {
    if (name == own) continue;
    const std::optional<int64_t> time = sources_.record_time ? sources_.record_time(folder + name) : std::nullopt;
    if (time || !sources_.record_time) records.emplace_back(time.value_or(0), std::move(name));
  }
  std::sort(records.begin(), records.end(), std::greater<>());

  std::vector<std::string> skipped;
  for (const auto& [time, name] : records) {
    const std::optional<std::string> bytes = sources_.read_file ? sources_.read_file(folder + name) : std::nullopt;
    std::optional<text::LaunchRecord> earlier = bytes ? text::ReadLaunchRecord(*bytes) : std::nullopt;
    if (earlier) return Section("* Changes:", text::LaunchChanges(now, &*earlier, name, skipped));
    skipped.push_back(name);
    if (skipped.size() >= kMaxSkipped) break;
  }
  return Section("* Changes:", text::LaunchChanges(now, nullptr, {}, skipped));
}

std::optional<std::string> LaunchInsightRun::RecordText(const std::string& command_line,
                                                        const std::vector<std::string>& params,
                                                        std::string_view stdin_text) {
  if (!config_.SaveToFileRecord && !config_.ReportChanges) return std::nullopt;
  return text::WriteLaunchRecord(Now(command_line, params, stdin_text));
}

LaunchInsightSources ProcessLaunchInsight() {
  LaunchInsightSources sources;
  sources.context_lines = platform::LaunchContextLines;
  sources.environment_entries = platform::LaunchEnvironmentEntries;
  sources.record_names = [](const std::string& folder) {
    return platform::FileNamesEndingWith(folder, kRecordFileSuffix);
  };
  sources.read_file = [](const std::string& path) -> std::optional<std::string> {
    std::string bytes;
    if (platform::ReadWholeFile(path, bytes, kMaxRecordBytes) != platform::FileRead::kRead) return std::nullopt;
    return bytes;
  };
  sources.record_time = [](const std::string& path) -> std::optional<int64_t> {
    std::string start;
    if (platform::ReadFileStart(path, start, text::kRecordTimeBytes) == platform::FileRead::kRead) {
      if (const std::optional<int64_t> written = text::RecordTimeAtStart(start)) return written;
    }
    int64_t modified = 0;
    if (!platform::FileModifiedTime(path, modified)) return std::nullopt;
    return modified;
  };
  sources.utc_now = platform::UtcNowNanoseconds;
  return sources;
}
