#include "report/launch_index_sync.h"

#include <algorithm>
#include <optional>

#include "text/launch_record.h"

namespace {

// What a record that can't be read whole is taken to have cost.
constexpr uint64_t kUnreadCost = uint64_t{8} << 20;

// Most lines are far shorter than the bound: a window of this size is tried first.
constexpr size_t kShortWindow = 4096;

// The last whole line of the bytes before end (at least from, where the body begins), from a
// window read before it; nullopt when it can't be read or is not one line.
std::optional<std::string> LineEndingAt(ReportSources& sources, const std::string& folder, uint64_t from, uint64_t end) {
  for (const size_t window : {kShortWindow, text::kIndexLineBytes}) {
    const uint64_t start = end - from > window ? end - window : from;
    std::optional<std::string> bytes = sources.ReadLaunchIndexPart(folder, start, static_cast<size_t>(end - start));
    if (!bytes || bytes->size() != end - start || !bytes->ends_with('\n')) return std::nullopt;
    const size_t previous = bytes->size() < 2 ? std::string::npos : bytes->rfind('\n', bytes->size() - 2);
    if (previous != std::string::npos) return bytes->substr(previous + 1);
    if (start == from) return bytes;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<text::LaunchIndexEntry>> LaunchIndexEnds(ReportSources& sources, const std::string& folder,
                                                                   bool oldest) {
  const std::optional<std::string> head = sources.ReadLaunchIndexPart(folder, 0, text::kIndexHeadBytes);
  const std::optional<uint64_t> body_end = head ? text::LaunchIndexBodyEnd(*head) : std::nullopt;
  if (!body_end) return std::nullopt;
  std::string lines;
  if (*body_end > text::kIndexHeadBytes) {
    const std::optional<std::string> last = LineEndingAt(sources, folder, text::kIndexHeadBytes, *body_end);
    if (!last) return std::nullopt;
    lines += *last;
    if (oldest) {
      const std::optional<std::string> start = sources.ReadLaunchIndexPart(
          folder, text::kIndexHeadBytes,
          static_cast<size_t>(std::min<uint64_t>(*body_end - text::kIndexHeadBytes, text::kIndexLineBytes)));
      const size_t first_end = start ? start->find('\n') : std::string::npos;
      if (first_end == std::string::npos) return std::nullopt;
      lines += start->substr(0, first_end + 1);
    }
  }
  const std::optional<std::string> tail = sources.ReadLaunchIndexPart(folder, *body_end, kIndexTailBytes + 1);
  if (!tail || tail->size() > kIndexTailBytes) return std::nullopt;
  lines += *tail;
  std::optional<std::vector<text::LaunchIndexEntry>> entries = text::ReadLaunchIndexLines(lines);
  if (!entries || entries->size() > kIndexTailEntries + 2) return std::nullopt;
  return entries;
}

std::optional<std::string> LaunchIndexText(std::vector<text::LaunchIndexEntry> entries) {
  text::SortNewestFirst(entries);
  std::reverse(entries.begin(), entries.end());
  std::string text = text::WriteLaunchIndex(entries);
  // Too large to be read back: the oldest entries keep only what orders them, their name and
  // time, until it fits; a folder of more launches than that goes without an index.
  for (size_t bare = 0; text.size() > text::kMaxIndexBytes && bare < entries.size();) {
    bare = std::max<size_t>(bare * 2, 1024);
    for (size_t i = 0; i < std::min(bare, entries.size()); ++i) {
      text::LaunchIndexEntry& entry = entries[i];
      entry = text::LaunchIndexEntry{.file_name = std::move(entry.file_name), .stamp = std::move(entry.stamp),
                                     .written_ns = entry.written_ns, .readable = entry.readable};
    }
    text = text::WriteLaunchIndex(entries);
  }
  if (text.size() > text::kMaxIndexBytes || entries.size() > text::kMaxIndexEntries) return std::nullopt;
  return text;
}

LaunchIndexState SyncLaunchIndex(ReportSources& sources, const std::string& folder, std::string_view own,
                                 IndexUse use) {
  LaunchIndexState state;
  std::optional<std::vector<text::LaunchIndexEntry>> stored;
  if (use == IndexUse::kStored) {
    if (const std::optional<std::string> bytes = sources.ReadLaunchIndex(folder)) stored = text::ReadLaunchIndex(*bytes);
  }
  text::IndexCheck check =
      text::CheckLaunchIndex(stored ? std::move(*stored) : std::vector<text::LaunchIndexEntry>(),
                             sources.RecordNames(folder), own);
  state.changed = !stored || check.stale;
  state.entries = std::move(check.kept);
  uint64_t budget = kIndexSyncBytes;
  for (std::string& name : check.unlisted) {
    const std::optional<int64_t> time = sources.RecordTime(folder + name);
    if (!time) continue;  // gone since the listing
    if (budget == 0) {
      state.unindexed.emplace_back(*time, std::move(name));
      continue;
    }
    // Only what starts as a record is read whole: another program's file is known by its start.
    const std::optional<std::string> start = sources.ReadFileStart(folder + name, text::kRecordStartBytes);
    std::optional<std::string> bytes;
    if (start && text::MayBeLaunchRecord(*start)) {
      bytes = sources.ReadFile(folder + name);
      const uint64_t cost = bytes ? bytes->size() : kUnreadCost;
      budget = cost < budget ? budget - cost : 0;
    }
    const std::optional<text::LaunchRecord> record = bytes ? text::ReadLaunchRecord(*bytes) : std::nullopt;
    state.entries.push_back(record ? text::IndexEntryOf(name, *record, *time) : text::UnreadableEntry(name, *time));
  }
  return state;
}
