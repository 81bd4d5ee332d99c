#include "report/launch_index_sync.h"

#include <optional>

#include "text/launch_record.h"

namespace {

// What a record that can't be read whole is taken to have cost.
constexpr uint64_t kUnreadCost = uint64_t{8} << 20;

}  // namespace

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
    const std::optional<std::string> bytes = sources.ReadFile(folder + name);
    const std::optional<text::LaunchRecord> record = bytes ? text::ReadLaunchRecord(*bytes) : std::nullopt;
    const uint64_t cost = bytes ? bytes->size() : kUnreadCost;
    budget = cost < budget ? budget - cost : 0;
    state.entries.push_back(record ? text::IndexEntryOf(name, *record, *time) : text::UnreadableEntry(name, *time));
  }
  return state;
}
