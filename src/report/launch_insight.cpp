#include "report/launch_insight.h"

#include <algorithm>

#include "report/launch_index_sync.h"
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
    : sources_(sources), launch_(launch), prefix_(std::move(output_prefix)), options_(std::move(options)) {
  // Asked before this launch puts anything in the folder (a file tried, its input's file).
  (void)IndexCurrent();
}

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
  // which a launch under another TZ or after the clock went back sees out of order. The index
  // holds those times; without one each record is asked for its own.
  auto by_own_times = [&] {
    std::vector<std::pair<int64_t, std::string>> records;
    for (std::string& name : sources_.RecordNames(folder)) {
      if (name == own) continue;
      if (const std::optional<int64_t> time = sources_.RecordTime(folder + name)) records.emplace_back(*time, std::move(name));
    }
    return records;
  };
  auto indexed = [&] {
    std::vector<std::pair<int64_t, std::string>> records;
    for (const text::LaunchIndexEntry& entry : index_->entries) records.emplace_back(entry.written_ns, entry.file_name);
    records.insert(records.end(), index_->unindexed.begin(), index_->unindexed.end());
    return records;
  };
  const text::BaselineChoice choice = text::ChooseBaseline(options_.compare_with, kRecordFileSuffix);
  const bool named = choice.kind == text::BaselineChoice::Kind::kNamed;
  std::vector<std::pair<int64_t, std::string>> records;
  // Times as the index gives them, to be checked against each record read.
  bool index_times = false;
  // The newest or oldest record is one of the few at the index's ends, as long as the folder
  // holds what the index says: the record found there is compared with when it reads cleanly;
  // anything else (one gone, one not a record, the index unreadable) and the index is brought
  // up to date from a listing of the folder.
  std::optional<std::vector<text::LaunchIndexEntry>> ends;
  if (!named && IndexCurrent()) {
    ends = LaunchIndexEnds(sources_, folder, choice.kind == text::BaselineChoice::Kind::kOldest);
  }
  if (ends) {
    for (const text::LaunchIndexEntry& entry : *ends) {
      if (entry.file_name != own) records.emplace_back(entry.written_ns, entry.file_name);
    }
    index_times = true;
  } else if (!prefix_.empty() && sources_.KeepsLaunchIndex() && !sources_.LaunchIndexBlocked(folder)) {
    index_ = SyncLaunchIndex(sources_, folder, own);
    records = indexed();
    index_times = true;
  } else if (!prefix_.empty()) {
    records = by_own_times();
  }
  // A record read that names another time than the index gives for it was replaced under its
  // name: the index is not trusted, and made anew from the records.
  bool replaced = false;
  auto read = [&](const std::string& name, int64_t time) -> std::optional<text::LaunchRecord> {
    const std::optional<std::string> bytes = sources_.ReadFile(folder + name);
    std::optional<text::LaunchRecord> record = bytes ? text::ReadLaunchRecord(*bytes) : std::nullopt;
    if (index_times && record && record->written_utc && *record->written_utc != time) {
      replaced = true;
      return std::nullopt;
    }
    return record;
  };

  bool found_cleanly = false;  // an earlier record found, none passed over on the way
  auto compare = [&]() -> ReportSection {
    if (named) {
      // Only a name listed in the folder is ever opened: the setting names no path.
      const auto it = std::find_if(records.begin(), records.end(), [&choice](const auto& record) {
        return !choice.name.empty() && record.second == choice.name;
      });
      if (it == records.end()) return section(nullptr, "none (" + options_.compare_with + " not found)", {});
      const std::optional<text::LaunchRecord> earlier = read(it->second, it->first);
      if (!earlier) return section(nullptr, "none (" + it->second + " is not a readable launch record)", {});
      return section(&*earlier, text::DescribeBaseline(it->second, *earlier, it->first, now.written_utc), {});
    }
    // No more are read than the skipped allow: only those need their order.
    const auto first = records.begin() + static_cast<std::ptrdiff_t>(std::min(records.size(), kMaxSkipped));
    if (choice.kind == text::BaselineChoice::Kind::kOldest) {
      std::partial_sort(records.begin(), first, records.end());
    } else {
      std::partial_sort(records.begin(), first, records.end(), std::greater<>());
    }
    std::vector<std::string> skipped;
    for (auto it = records.begin(); it != first; ++it) {
      const auto& [time, name] = *it;
      const std::optional<text::LaunchRecord> earlier = read(name, time);
      if (replaced) break;
      if (earlier) {
        found_cleanly = skipped.empty();
        return section(&*earlier, text::DescribeBaseline(name, *earlier, time, now.written_utc), skipped);
      }
      skipped.push_back(name);
      // By the index's ends a record passed over ends the try: the folder is listed instead.
      if (ends && !index_) break;
    }
    return section(nullptr, {}, skipped);
  };
  ReportSection result = compare();
  if (ends && found_cleanly && !replaced) return result;
  if (ends) {
    replaced = false;
    index_ = SyncLaunchIndex(sources_, folder, own);
    records = indexed();
    result = compare();
  }
  if (!replaced) return result;
  replaced = false;
  index_ = SyncLaunchIndex(sources_, folder, own, IndexUse::kMakeAnew);
  records = indexed();
  return compare();
}

std::optional<IndexWrite> LaunchInsightRun::IndexAfterRecord(bool record_saved) {
  IndexWrite write;
  if (!sources_.KeepsLaunchIndex()) return std::nullopt;
  // A line appended makes the index newer than the folder: only where it was current before this
  // launch's files (or is put in place whole now), or a change made since would pass unseen.
  if (record_saved && now_ && now_->written_utc && (index_ || IndexCurrent())) {
    const std::string folder = prefix_.substr(0, StampStart(prefix_));
    write.line = text::LaunchIndexLine(
        text::IndexEntryOf(prefix_.substr(folder.size()) + std::string(kRecordFileSuffix), *now_, *now_->written_utc));
  }
  if (index_) {
    // Also when it named every record: put in place whole, the lines appended to it are folded
    // into its body.
    std::optional<std::string> text = LaunchIndexText(std::move(index_->entries));
    index_.reset();
    if (text) write.text = std::move(*text);
  }
  if (write.text.empty() && write.line.empty()) return std::nullopt;
  return write;
}

bool LaunchInsightRun::IndexCurrent() {
  if (!index_current_) {
    const std::string folder = prefix_.substr(0, StampStart(prefix_));
    index_current_ = !prefix_.empty() && sources_.KeepsLaunchIndex() && sources_.LaunchIndexIsCurrent(folder);
  }
  return *index_current_;
}

std::string LaunchInsightRun::IndexPath() const {
  return prefix_.substr(0, StampStart(prefix_)) + std::string(text::kLaunchIndexFileName);
}

std::string LaunchInsightRun::RecordText(const text::StdInSummary& stdin_summary) {
  return text::WriteLaunchRecord(Now(stdin_summary));
}
