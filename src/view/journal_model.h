// The journal of launches apart from any toolkit: the records kept in one output folder,
// listed newest first, found by a text, and compared with the launch shown or with each other.
// Only what is shown is opened: a folder of 10,000 records lists from one listing (or the
// index beside them) and reads the few records on screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/launch_index.h"
#include "text/launch_record.h"

namespace view {

/// Where the journal's records come from: one output folder, read as records are read
/// (bounded, never through a FIFO or device). Each shell hands one; tests hand fakes.
class JournalSource {
 public:
  virtual ~JournalSource() = default;
  /// The names of the records (*_RUN.json) in the folder, in any order: one listing.
  virtual std::vector<std::string> RecordNames() = 0;
  /// The record's bytes (at most its bound); nullopt when it can't be read.
  virtual std::optional<std::string> ReadRecord(const std::string& name) = 0;
  /// The index's bytes beside the records; nullopt when there is none or it can't be read.
  virtual std::optional<std::string> ReadIndex() { return std::nullopt; }
  /// The record's name of the launch the window shows ("<stamp>_RUN.json"); it may not be
  /// written yet.
  virtual std::string OwnRecordName() = 0;
  /// [Report] CompareWith as the settings file held it at start.
  virtual std::string CompareWith() { return {}; }
  /// Stores [Report] CompareWith=name in the settings file, every other byte of it as it was;
  /// false, the file as it was, when it can't.
  virtual bool KeepBaseline(const std::string& name) = 0;
};

/// One launch of the journal. What the listing (or the index) tells is there at once; the
/// rest once the record was read (read), for the rows shown or while a filter looks.
struct JournalEntry {
  text::LaunchIndexEntry listed;  // file_name always; the other fields when an index named them
  bool from_index = false;        // listed holds the index's fields
  bool read = false;              // the record was opened (readable tells what came of it)
  bool readable = false;
  bool own = false;               // the launch the window shows
  std::optional<text::LaunchRecord> record;  // kept only for the rows near the screen
  std::string difference;         // in a few words, against the launch shown ("same", ...)
};

/// The columns a shell shows, in order.
enum class JournalColumn { kTime, kFrom, kCommand, kDifference };
inline constexpr size_t kJournalColumns = 4;
/// The columns' headings.
std::string_view JournalHeading(JournalColumn column);

/// The stamp at the start of a record's name as "2026-12-15 06:15:03.042" (local time, as the
/// name holds it); the name itself when it starts with no stamp.
std::string StampTime(std::string_view file_name);
/// Where a launch came from, in short: "bash on /dev/pts/1", "cron, no terminal",
/// "gnome-shell, no terminal, entry tarvel.desktop"; "unknown" when nothing tells.
std::string LaunchFrom(std::string_view parent_program, std::string_view terminal, std::string_view desktop_entry);
/// A command line with its program named by its file name alone ("tarvel a b" for
/// "/opt/t/tarvel a b", "x.exe a" for "\"C:\\P Q\\x.exe\" a"): what tells launches apart.
std::string CommandInShort(std::string_view command_line);
/// The desktop entry a launcher named in environment (GIO_LAUNCHED_DESKTOP_FILE); empty: none.
std::string DesktopEntryOf(const std::vector<std::string>& environment);
/// Changes lines (text::LaunchChanges) in a few words: "same", "Directory, Terminal, 3
/// variables", "Param 1, PATH, and 4 more"; "not readable" for no lines.
std::string DifferenceInShort(const std::vector<std::string>& changes);
/// Whether record's parameters, variables, directory or parent hold needle (compared without
/// case for ASCII letters); an empty needle is in every record.
bool RecordHolds(const text::LaunchRecord& record, std::string_view needle);

/// A row of two launches side by side: a line of the report (a section's heading, a
/// parameter, a variable by name, a context line by name) with each launch's value.
struct SideRow {
  std::string label;            // "Commandline", "Param 1", "PATH", "Directory", "* Environment:"
  std::string left;             // empty and absent_left when the left launch has no such row
  std::string right;
  bool absent_left = false;
  bool absent_right = false;
  bool heading = false;         // a section's heading row, never folded, never marked
  bool differs = false;
  size_t folded = 0;            // > 0: stands for that many rows alike on both sides, folded
};

/// Every row of left and right side by side, in the report's order (command line,
/// parameters, environment by name in left's order then right's new names, context lines by
/// name, standard input), differing rows marked.
std::vector<SideRow> SideBySide(const text::LaunchRecord& left, const text::LaunchRecord& right);
/// rows with every run of rows alike on both sides (headings apart) folded into one row that
/// stands for them, leaving context rows alike around each difference.
std::vector<SideRow> FoldAlike(const std::vector<SideRow>& rows, size_t context = 1);

/// The journal of one folder: the entries newest first, the ones a filter lets through, and
/// what a pick compares. Works in bounded steps wherever it opens records.
class JournalModel {
 public:
  /// Lists the folder from source (kept, must outlive the model): from the index where it
  /// names exactly the records listed, the new ones added; else from the names alone, newest
  /// stamp first. Opens no record but the launch shown's.
  void Load(JournalSource& source);

  /// Entries through the filter, newest first; all of them with no filter.
  size_t Count() const { return shown_.size(); }
  /// Every entry listed.
  size_t Total() const { return entries_.size(); }
  const JournalEntry& Entry(size_t row) const { return entries_[shown_[row]]; }
  /// Whether an entry named file_name is listed, shown or not.
  bool Lists(std::string_view file_name) const;
  /// The row of the entry named file_name; nullopt when it is not shown.
  std::optional<size_t> RowOf(std::string_view file_name) const;
  /// The text of row in column, UTF-8 for a reader (bytes that are no UTF-8 shown as such).
  std::string Cell(size_t row, JournalColumn column) const;

  /// The rows first..first+count are on screen: their records are read now (those not read
  /// yet), each difference from the launch shown made, and records far off the screen let go.
  void Showing(size_t first, size_t count);

  /// The launch shown, read at Load; null when its record is not there (yet) or unreadable.
  const text::LaunchRecord* Shown() const;

  /// Only launches whose record holds utf8 (RecordHolds) are shown; empty shows all. The
  /// records not read yet are looked at by FilterStep.
  void SetFilter(std::string_view utf8);
  const std::string& Filter() const { return filter_; }
  /// Reads and looks at up to budget records the filter has not looked at; true while some
  /// are left. Rows come in newest first as they are found.
  bool FilterStep(size_t budget);
  bool Filtering() const { return filter_at_ < entries_.size() && !filter_.empty(); }
  /// Entries the filter has looked at so far (all of them with no filter).
  size_t FilterLookedAt() const { return filter_at_; }

  /// The changes section's lines of the launch shown against row's record ("Compared with:
  /// ..." first); a line saying why when either can't be read. The launch shown's record is
  /// looked for again while it was not there: once found, the differences are made anew.
  std::vector<std::string> ChangesAgainst(size_t row);
  /// The rows of two entries side by side, every one (FoldAlike folds them); none when either
  /// can't be read.
  std::vector<SideRow> Compare(size_t left_row, size_t right_row);

  /// Stores row's record as the baseline of the next launches (source's KeepBaseline).
  bool KeepBaseline(size_t row);
  /// The record the settings compare with: the kept or stored one's name; empty: the newest.
  const std::string& Baseline() const { return baseline_; }

 private:
  const text::LaunchRecord* RecordOf(size_t index);
  void CatchUpOwn();
  void Fill(size_t index);
  void Refilter();

  JournalSource* source_ = nullptr;
  std::vector<JournalEntry> entries_;   // newest first
  std::vector<size_t> shown_;           // indexes into entries_
  std::optional<text::LaunchRecord> own_;
  std::string filter_;                  // as typed
  std::string folded_filter_;
  size_t filter_at_ = 0;                // entries_ looked at by the filter so far
  std::string baseline_;
  size_t near_first_ = 0, near_count_ = 0;  // the rows last on screen
};

}  // namespace view
