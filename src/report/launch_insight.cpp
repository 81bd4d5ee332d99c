#include "report/launch_insight.h"

#include <algorithm>

#include "text/launch_changes.h"
#include "text/launch_record.h"
#include "text/line_end.h"
#include "text/shown_context.h"

namespace {

// Unreadable records passed over before the search gives up: a folder full of foreign files
// must not hold the report up.
constexpr size_t kMaxSkipped = 16;


// The prefix is a folder and a time stamp; either separator ends the folder on either system,
// since a stamp holds neither.
size_t StampStart(const std::string& prefix) {
  const size_t slash = prefix.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

ReportSection Section(std::string title, const std::vector<std::string>& lines) {
  ReportSection section{.title = std::move(title)};
  for (const std::string& line : lines) {
    section.lines += line;
    section.lines += text::kCrLf;
  }
  return section;
}

}  // namespace

LaunchInsightRun::LaunchInsightRun(ReportSources& sources, const Launch& launch, std::string output_prefix)
    : sources_(sources), launch_(launch), prefix_(std::move(output_prefix)) {}

const std::vector<std::string>& LaunchInsightRun::Context() {
  if (!context_) context_ = sources_.ContextLines();
  return *context_;
}

const text::LaunchRecord& LaunchInsightRun::Now(const text::StdInSummary& stdin_summary) {
  if (!now_) {
    now_.emplace();
    now_->written_utc = sources_.UtcNow();
    now_->stamp = prefix_.substr(StampStart(prefix_));
    now_->command_line = launch_.command_line;
    now_->params = launch_.params;
    now_->environment = sources_.EnvironmentEntries();
    now_->context = Context();
    now_->stdin_summary = stdin_summary;
  }
  return *now_;
}

ReportSection LaunchInsightRun::ContextSection() {
  // Shown in plain words; the record keeps the raw lines, which Changes compares.
  ReportSection section = Section("* Context:", text::ShownContext(Context()));
  section.file = SideFile::kContext;
  return section;
}

ReportSection LaunchInsightRun::ChangesSection(const text::StdInSummary& stdin_summary) {
  const text::LaunchRecord& now = Now(stdin_summary);

  const std::string folder = prefix_.substr(0, StampStart(prefix_));
  const std::string own = prefix_.substr(folder.size()) + std::string(kRecordFileSuffix);
  // Newest first by the time each record was written, not by its name: a name tells local
  // time, which a launch under another TZ or after the clock went back sees out of order.
  std::vector<std::pair<int64_t, std::string>> records;
  if (!prefix_.empty()) {
    for (std::string& name : sources_.RecordNames(folder)) {
      if (name == own) continue;
      if (const std::optional<int64_t> time = sources_.RecordTime(folder + name)) records.emplace_back(*time, std::move(name));
    }
  }
  std::sort(records.begin(), records.end(), std::greater<>());

  std::vector<std::string> skipped;
  for (const auto& [time, name] : records) {
    const std::optional<std::string> bytes = sources_.ReadFile(folder + name);
    std::optional<text::LaunchRecord> earlier = bytes ? text::ReadLaunchRecord(*bytes) : std::nullopt;
    if (earlier) return Section("* Changes:", text::LaunchChanges(now, &*earlier, name, skipped));
    skipped.push_back(name);
    if (skipped.size() >= kMaxSkipped) break;
  }
  return Section("* Changes:", text::LaunchChanges(now, nullptr, {}, skipped));
}

std::string LaunchInsightRun::RecordText(const text::StdInSummary& stdin_summary) {
  return text::WriteLaunchRecord(Now(stdin_summary));
}
