// The launch index of an output folder brought up to date with one listing of the folder, so
// that finding a launch reads the index and only the records it does not name yet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/report_sources.h"
#include "text/launch_index.h"

/// Entries appended after the index's body before a launch that finds them makes it anew (and
/// the most bytes they may take): past either, the index's ends no longer answer.
inline constexpr size_t kIndexTailEntries = 256;
inline constexpr size_t kIndexTailBytes = size_t{256} << 10;

/// The most bytes of records one sync reads whole to add them to the index (a record that
/// can't be read counts as a record's bound): a folder of many new or hostile records is taken
/// in over several launches, never in one.
inline constexpr uint64_t kIndexSyncBytes = uint64_t{256} << 20;

/// The records of a folder: those the index names, and those listed but not read this time.
struct LaunchIndexState {
  std::vector<text::LaunchIndexEntry> entries;                 // in no particular order
  std::vector<std::pair<int64_t, std::string>> unindexed;      // (time, name) of records past the byte bound
  bool changed = false;  // entries differ from the index as stored (or there was none): store them
};

/// Whether the index as stored is looked at, or one is made anew whatever it holds.
enum class IndexUse { kStored, kMakeAnew };

/// The index of folder (given with its trailing separator) checked against one listing of its
/// records, leaving out own (this launch's record's name): entries whose record is gone are
/// dropped; records it does not name are read and added, up to kIndexSyncBytes; an index
/// missing, unreadable or not of our format counts as naming none.
LaunchIndexState SyncLaunchIndex(ReportSources& sources, const std::string& folder, std::string_view own,
                                 IndexUse use = IndexUse::kStored);

/// The entries among which the newest and the oldest record are, read from the index's two
/// ends without the rest of it: the body's first (only with oldest) and last entries, and
/// every entry appended after the body, in no particular order. The body is kept oldest first
/// (LaunchIndexText), so when the folder holds what the index says, the record sought is one
/// of these. nullopt when the index can't answer so (missing, not of our format, too many
/// appended): then SyncLaunchIndex.
std::optional<std::vector<text::LaunchIndexEntry>> LaunchIndexEnds(ReportSources& sources, const std::string& folder,
                                                                   bool oldest);

/// The index text for entries: its body oldest first, so that LaunchIndexEnds finds its ends;
/// past kMaxIndexBytes the oldest entries keep only their name and time until it fits. None
/// when even so it would not be read back.
std::optional<std::string> LaunchIndexText(std::vector<text::LaunchIndexEntry> entries);
