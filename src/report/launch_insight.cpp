#include "report/launch_insight.h"

#include <algorithm>

#include "text/launch_baseline.h"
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
  for (const std::string& line : lines) section.AddLine(line);
  return section;
}

}  // namespace

LaunchInsightRun::LaunchInsightRun(ReportSources& sources, const Launch& launch, std::string output_prefix,
                                   InsightOptions options)
    : sources_(sources), launch_(launch), prefix_(std::move(output_prefix)), options_(std::move(options)) {}

const std::vector<std::string>& LaunchInsightRun::Context() {
  if (context_) return *context_;
  context_ = sources_.ContextLines();
  std::vector<std::string>& lines = *context_;
  const std::string folder =
      options_.output_folder.empty() ? prefix_.substr(0, StampStart(prefix_)) : options_.output_folder;
  lines.push_back("Settings: " + (options_.settings_file.empty() ? std::string("none") : options_.settings_file));
  const std::string& refused = options_.output_refused;
  lines.push_back("Output folder: " + (folder.empty() ? std::string("none") : folder) +
                  (refused.empty() ? std::string() : " (not used: " + refused + ")"));
  if (options_.files.empty()) return lines;
  // The files are written after this section: a new file tried in the folder now, as they
  // will be made, says whether they can be.
  std::optional<std::string> why;
  if (folder.empty()) {
    why = "no output folder";
  } else if (!refused.empty()) {
    why = folder + ": not used: " + refused;
  } else if ((why = sources_.NewFileRefusal(folder))) {
    why = folder + ": " + *why;
  } else if (prefix_.empty()) {
    why = folder + ": no name left free for this launch's files";
  }
  if (!why) return lines;
  for (const SideFile file : options_.files) {
    const std::string name = file == SideFile::kRecord ? std::string("Record") : "File " + std::string(SuffixOf(file));
    lines.push_back(name + ": not kept: " + *why);
  }
  return lines;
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
    now_->origin = sources_.Origin();
    now_->stdin_summary = stdin_summary;
  }
  return *now_;
}

ReportSection LaunchInsightRun::ContextSection() {
  // Shown in plain words; the record keeps the raw lines, which Changes compares.
  std::vector<std::string> lines = text::ShownContext(Context());
  // About this launch alone: beside the rest, never in the record.
  for (std::string& line : sources_.DesktopEntryLines()) lines.push_back(std::move(line));
  ReportSection section = Section("* Context:", lines);
  section.file = SideFile::kContext;
  return section;
}

ReportSection LaunchInsightRun::ChangesSection(const text::StdInSummary& stdin_summary) {
  const text::LaunchRecord& now = Now(stdin_summary);
  auto section = [&now](const text::LaunchRecord* earlier, const std::string& compared_with,
                        const std::vector<std::string>& skipped) {
    return Section("* Changes:", text::LaunchChanges(now, earlier, compared_with, skipped));
  };

  const std::string folder = prefix_.substr(0, StampStart(prefix_));
  const std::string own = prefix_.substr(folder.size()) + std::string(kRecordFileSuffix);
  // Ordered by the time each record was written, not by its name: a name tells local time,
  // which a launch under another TZ or after the clock went back sees out of order.
  std::vector<std::pair<int64_t, std::string>> records;
  if (!prefix_.empty()) {
    for (std::string& name : sources_.RecordNames(folder)) {
      if (name == own) continue;
      if (const std::optional<int64_t> time = sources_.RecordTime(folder + name)) records.emplace_back(*time, std::move(name));
    }
  }
  auto read = [&](const std::string& name) {
    const std::optional<std::string> bytes = sources_.ReadFile(folder + name);
    return bytes ? text::ReadLaunchRecord(*bytes) : std::nullopt;
  };

  const text::BaselineChoice choice = text::ChooseBaseline(options_.compare_with, kRecordFileSuffix);
  if (choice.kind == text::BaselineChoice::Kind::kNamed) {
    // Only a name listed in the folder is ever opened: the setting names no path.
    const auto it = std::find_if(records.begin(), records.end(), [&choice](const auto& record) {
      return !choice.name.empty() && record.second == choice.name;
    });
    if (it == records.end()) return section(nullptr, "none (" + options_.compare_with + " not found)", {});
    const std::optional<text::LaunchRecord> earlier = read(it->second);
    if (!earlier) return section(nullptr, "none (" + it->second + " is not a readable launch record)", {});
    return section(&*earlier, text::DescribeBaseline(it->second, *earlier, it->first, now.written_utc), {});
  }

  if (choice.kind == text::BaselineChoice::Kind::kOldest) {
    std::sort(records.begin(), records.end());
  } else {
    std::sort(records.begin(), records.end(), std::greater<>());
  }
  std::vector<std::string> skipped;
  for (const auto& [time, name] : records) {
    const std::optional<text::LaunchRecord> earlier = read(name);
    if (earlier) return section(&*earlier, text::DescribeBaseline(name, *earlier, time, now.written_utc), skipped);
    skipped.push_back(name);
    if (skipped.size() >= kMaxSkipped) break;
  }
  return section(nullptr, {}, skipped);
}

std::string LaunchInsightRun::RecordText(const text::StdInSummary& stdin_summary) {
  return text::WriteLaunchRecord(Now(stdin_summary));
}
