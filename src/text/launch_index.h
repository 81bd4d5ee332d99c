// The index of the launch records in one output folder: one short line for each record, so
// that finding the newest launch, or listing them all, reads one small file instead of
// opening every record. Pure text rules; where the index lives and when it is trusted is the
// caller's (a folder listing tells whether it still names exactly the records there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/launch_record.h"

namespace text {

/// The index's file name in the output folder: no stamp starts it, so no run's files are
/// ever taken for it, and it ends in none of the side files' suffixes.
inline constexpr std::string_view kLaunchIndexFileName = "Tarvel_RUN.index";

/// The most bytes of the command line an entry keeps.
inline constexpr size_t kIndexCommandBytes = 200;
/// The most bytes of any other field an entry keeps (a path); a longer one is cut.
inline constexpr size_t kIndexFieldBytes = 4096;
/// The largest index read, and the most entries it may hold: a larger one is hostile, never
/// read, and the caller does without it (the same bounds as a record's).
inline constexpr size_t kMaxIndexBytes = size_t{8} << 20;
inline constexpr size_t kMaxIndexEntries = size_t{1} << 18;

/// One record as the index names it. Every field is a byte string as the record holds it
/// (cut to its bound, never at a UTF-8 sequence's middle).
struct LaunchIndexEntry {
  std::string file_name;       // the record's name in the folder: "20261215_061503_042_RUN.json"
  std::string stamp;           // as the record names it
  int64_t written_ns = 0;      // ns since 1970 UTC: the time the record names, else its file's
  std::string parent_program;  // the parent's program as a path; empty when unknown
  std::string terminal;        // the controlling terminal (a console on Windows); empty: none
  std::string desktop_entry;   // GIO_LAUNCHED_DESKTOP_FILE as received; empty when absent
  std::string command;         // the command line in short (ShortCommand)
  // False for a file under a record's name that is no readable launch record: kept in the
  // index so that it is not read again on every launch, shown by none.
  bool readable = true;
  bool operator==(const LaunchIndexEntry&) const = default;
};

/// command_line cut to kIndexCommandBytes bytes at most: when it is longer, its start (never
/// ending inside a UTF-8 sequence) followed by "...".
std::string ShortCommand(std::string_view command_line);

/// The entry for the record named file_name holding record, written at written_ns (the
/// record's own time when it names one, else its file's).
LaunchIndexEntry IndexEntryOf(std::string_view file_name, const LaunchRecord& record, int64_t written_ns);
/// The desktop entry GIO_LAUNCHED_DESKTOP_FILE names in record when it was the launch's own:
/// empty when the record's context tells it was another launch's (GIO_LAUNCHED_DESKTOP_FILE_PID
/// missing, or neither the launch's pid nor its parent's). A record without context can't tell.
std::string OwnDesktopEntry(const LaunchRecord& record);
/// The entry for a file under a record's name that is no readable record.
LaunchIndexEntry UnreadableEntry(std::string_view file_name, int64_t written_ns);

/// The index text: a first line naming the format and where the entries written with it end
/// (kIndexHeadBytes long), then one line per entry in the order given (its body), fields
/// separated by tabs (a readable record's line starts "R", another's "-"), each line ending
/// CR LF; a tab, line end, backslash or other control byte inside a field is escaped (\t \n \r
/// \\ \xHH), every other byte kept as it is. Launches may append lines (LaunchIndexLine) after
/// the body without rewriting it.
std::string WriteLaunchIndex(const std::vector<LaunchIndexEntry>& entries);

/// One entry's line as WriteLaunchIndex writes it, CR LF included: what a launch appends once its
/// record is in place.
std::string LaunchIndexLine(const LaunchIndexEntry& entry);

/// The entries WriteLaunchIndex wrote and the lines appended since, in their order (a name
/// given again is left out: the first stands); nullopt for any other text: another format or
/// version, a body end that is no line's end, a line of the wrong shape or cut, a bad escape, a
/// file name that is no record's (holding a separator, or not ending _RUN.json), more than
/// kMaxIndexEntries entries or kMaxIndexBytes bytes.
std::optional<std::vector<LaunchIndexEntry>> ReadLaunchIndex(std::string_view text);

/// The length of the index's first line, and the most bytes of one entry's line.
inline constexpr size_t kIndexHeadBytes = 37;
inline constexpr size_t kIndexLineBytes = 2 + 5 * (4 * kIndexFieldBytes + 1) + 21 + 4 * kIndexCommandBytes + 2;

/// Where the body ends (the offset after its last line), from the index's first
/// kIndexHeadBytes bytes; nullopt when they are not an index's first line.
std::optional<uint64_t> LaunchIndexBodyEnd(std::string_view head);

/// The entries of lines, whole lines each ending CR LF (a part of an index read on its own);
/// nullopt when any is not an entry's line.
std::optional<std::vector<LaunchIndexEntry>> ReadLaunchIndexLines(std::string_view lines);

/// How many bytes from a file's start MayBeLaunchRecord looks at.
inline constexpr size_t kRecordStartBytes = 40;

/// Whether a file starting with start (its first kRecordStartBytes bytes) may be a launch
/// record of any version, so that it is worth reading whole; another program's file, a sparse
/// one or a device's bytes is not.
bool MayBeLaunchRecord(std::string_view start);

/// Newest first: by written_ns, a tie by the greater file name (a stamp's later time).
void SortNewestFirst(std::vector<LaunchIndexEntry>& entries);

/// What a folder listing tells of an index.
struct IndexCheck {
  std::vector<LaunchIndexEntry> kept;  // the entries whose record is still listed, in order
  std::vector<std::string> unlisted;   // records listed that no entry names, in listing order
  bool stale = false;                  // an entry's record is gone or a record is unlisted
};

/// Compares entries with the names of the records listed in their folder (record_names),
/// leaving out the record named own (this launch's, which an index may not hold yet).
IndexCheck CheckLaunchIndex(std::vector<LaunchIndexEntry> entries, const std::vector<std::string>& record_names,
                            std::string_view own = {});

}  // namespace text
