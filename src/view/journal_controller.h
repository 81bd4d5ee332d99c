// The journal window's behaviour apart from any toolkit: what is listed and picked, what the
// lower pane shows, the filter typed, the steps that read records, and the words of its
// status line. A shell shows a table, a filter field and a pane, and turns its events into
// these calls; both systems' journals share every rule here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "view/journal_model.h"

namespace view {

/// Whether a window offers the journal (Ctrl+J, its menu entries): only where records are
/// kept ([SaveToFile] Record=1 or [Report] Changes=1) in an output folder.
bool JournalOffered(bool records_kept, bool has_output_folder);

/// What the journal's shell does for the controller.
class JournalHost {
 public:
  virtual ~JournalHost() = default;
  /// The rows (their number, their cells) or the status line changed: paint them again.
  virtual void ListChanged() = 0;
  /// The pane below the list changed (see JournalController::Pane).
  virtual void PaneChanged() = 0;
  /// While on: Step at every turn of the event loop (a filter reads records in steps).
  virtual void Working(bool on) = 0;
};

/// What the pane below the list shows.
enum class JournalPane {
  kNone,        // nothing picked
  kChanges,     // PaneLines: the Changes of the launch shown against the picked record
  kSideBySide,  // PaneRows: two launches in two columns, PaneTitles their names
};

/// The labels a shell puts on its buttons and menu entries, with '&' before the access key.
inline constexpr std::string_view kJournalTitle = "Journal";
inline constexpr std::string_view kJournalMenuLabel = "&Journal...";  // the view's menu, Ctrl+J
inline constexpr std::string_view kCompareLabel = "&Compare with this launch";
inline constexpr std::string_view kSideBySideLabel = "&Side by side";
inline constexpr std::string_view kKeepLabel = "&Keep as baseline";
inline constexpr std::string_view kFilterPlaceholder = "Find launches whose arguments, variables, directory or parent hold...";

/// Records read in one Step.
inline constexpr size_t kJournalStepRecords = 64;

class JournalController {
 public:
  /// Over host and source, which outlive the controller.
  JournalController(JournalHost& host, JournalSource& source);
  JournalController(const JournalController&) = delete;
  JournalController& operator=(const JournalController&) = delete;

  /// Lists the folder anew (the filter and the pick kept where they still apply).
  void Open();

  const JournalModel& Model() const { return model_; }
  size_t RowCount() const { return model_.Count(); }
  /// The text of row in column (UTF-8), read for the rows on screen (see Showing).
  std::string Cell(size_t row, JournalColumn column) const { return model_.Cell(row, column); }
  /// Whether row is the launch the window shows, and whether it is the kept baseline (a
  /// shell marks both).
  bool IsShownLaunch(size_t row) const;
  bool IsBaseline(size_t row) const;
  /// The rows a shell paints now: their records are read before it asks for their cells.
  void Showing(size_t first, size_t count) { model_.Showing(first, count); }

  /// The status line: "12 launches", "3 of 12 launches hold "x"", "looking... 1,200 of
  /// 10,000", "CompareWith=... stored in <settings>", or why not.
  const std::string& Status() const { return status_; }

  /// The filter field's text changed.
  void SetFilter(std::string_view utf8);
  /// Reads a step of records for the filter (see JournalHost::Working).
  void Step();

  /// One row picked: the pane shows the Changes of the launch shown against it.
  void Pick(size_t row);
  /// Two rows picked (the older on the left): the pane shows them side by side.
  void PickTwo(size_t row, size_t other);
  /// The rows picked, in the order picked (none, one or two).
  const std::vector<std::string>& Picked() const { return picked_; }

  JournalPane Pane() const { return pane_; }
  const std::vector<std::string>& PaneLines() const { return pane_lines_; }
  const std::vector<SideRow>& PaneRows() const { return pane_rows_; }
  /// The two columns' titles: each launch's time and where it came from.
  const std::pair<std::string, std::string>& PaneTitles() const { return pane_titles_; }
  /// Opens the folded row at side_row of PaneRows into the rows it stands for.
  void Unfold(size_t side_row);

  /// Keeps the (first) picked row's record as the baseline of the next launches.
  void KeepPicked();
  bool CanKeep() const { return !picked_.empty(); }

 private:
  void SyncStatus();
  void SyncWorking();

  JournalHost& host_;
  JournalModel model_;
  JournalSource& source_;
  std::string status_;
  std::string kept_note_;
  std::vector<std::string> picked_;  // file names
  JournalPane pane_ = JournalPane::kNone;
  std::vector<std::string> pane_lines_;
  std::vector<SideRow> pane_rows_;
  std::vector<SideRow> unfolded_rows_;  // every row of the pair, for Unfold
  std::pair<std::string, std::string> pane_titles_;
  bool working_ = false;
};

}  // namespace view
