/*
 * Drives the journal window: what the user does goes to model_, the result is put into a status
 * line and pane texts, and host_ is then told to paint. Picks are kept as file names, because row
 * numbers shift when the folder is listed anew or the filter changes. A change to the list runs
 * SyncStatus before ListChanged, so a host that repaints at once finds the new words. A filter
 * runs in slices: SyncWorking turns the host's Step calls on and, once the model has looked at
 * every record, off again.
 */
#include "view/journal_controller.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "view/shown_text.h"

namespace view {
namespace {

// n with a comma between thousands, as a reader counts: "10,000".
std::string Counted(size_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // Goes by the digits still to come: in "10000" the comma falls at i = 2, where 3 are left,
    // giving "10,000". The test i > 0 keeps "100" from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Launches(size_t n) { return Counted(n) + (n == 1 ? " launch" : " launches"); }

}  // namespace

bool JournalOffered(bool records_kept, bool has_output_folder) { return records_kept && has_output_folder; }

JournalController::JournalController(JournalHost& host, JournalSource& source) : host_(host), source_(source) {}

void JournalController::Open() {
  const std::string filter = model_.Filter();
  model_.Load(source_);
  if (!filter.empty()) model_.SetFilter(filter);
  kept_note_.clear();
  // What was picked stays picked while its records are listed: compared anew where the rows
  // are shown now, else as it was (a filter still looking may show them in a moment).
  const bool listed = !picked_.empty() && std::all_of(picked_.begin(), picked_.end(), [this](const std::string& name) {
    return model_.Lists(name);
  });
  // Rows are collected in the order picked, so PickTwo below leaves Picked() in the same order. A
  // name the filter hides gives no row.
  std::vector<size_t> rows;
  for (const std::string& name : picked_) {
    if (const std::optional<size_t> row = model_.RowOf(name)) rows.push_back(*row);
  }
  // Also taken when nothing was picked. One record gone from a pair drops the whole pick.
  if (!listed) {
    picked_.clear();
    pane_ = JournalPane::kNone;
    pane_lines_.clear();
    pane_rows_.clear();
    unfolded_rows_.clear();
    host_.PaneChanged();
  } else if (rows.size() == 2) {
    PickTwo(rows[0], rows[1]);
  } else if (rows.size() == 1 && picked_.size() == 1) {
    // The size of picked_ is tested too: a pair with one launch hidden by the filter must not
    // shrink to a single pick.
    Pick(rows[0]);
  }
  SyncStatus();
  host_.ListChanged();
  SyncWorking();
}

bool JournalController::IsShownLaunch(size_t row) const { return row < model_.Count() && model_.Entry(row).own; }

bool JournalController::IsBaseline(size_t row) const {
  // An empty name stands for no baseline and must mark no row.
  return row < model_.Count() && !model_.Baseline().empty() && model_.Entry(row).listed.file_name == model_.Baseline();
}

void JournalController::SetFilter(std::string_view utf8) {
  // The same text again would start the search over from the first record.
  if (utf8 == model_.Filter()) return;
  model_.SetFilter(utf8);
  SyncStatus();
  host_.ListChanged();
  SyncWorking();
}

void JournalController::Step() {
  model_.FilterStep(kJournalStepRecords);
  SyncStatus();
  host_.ListChanged();
  SyncWorking();
}

void JournalController::Pick(size_t row) {
  if (row >= model_.Count()) return;
  picked_ = {model_.Entry(row).listed.file_name};
  pane_ = JournalPane::kChanges;
  pane_lines_.clear();
  for (const std::string& line : model_.ChangesAgainst(row)) {
    std::string shown;
    AppendShownUtf8(line, shown);
    pane_lines_.push_back(std::move(shown));
  }
  pane_rows_.clear();
  unfolded_rows_.clear();
  host_.PaneChanged();
}

void JournalController::PickTwo(size_t row, size_t other) {
  if (row >= model_.Count() || other >= model_.Count()) return;
  if (row == other) return Pick(row);
  // Newest first in the list: the greater row is the older launch, shown on the left.
  const size_t left = std::max(row, other);
  const size_t right = std::min(row, other);
  picked_ = {model_.Entry(row).listed.file_name, model_.Entry(other).listed.file_name};
  pane_ = JournalPane::kSideBySide;
  pane_lines_.clear();
  // Every row is kept for Unfold, and put into its shown form before folding, so that rows opened
  // later read like those already in the pane.
  unfolded_rows_ = model_.Compare(left, right);
  for (SideRow& side : unfolded_rows_) {
    std::string label, l, r;
    AppendShownUtf8(side.label, label);
    AppendShownUtf8(side.left, l);
    AppendShownUtf8(side.right, r);
    side.label = std::move(label);
    side.left = std::move(l);
    side.right = std::move(r);
  }
  pane_rows_ = FoldAlike(unfolded_rows_);
  auto title = [this](size_t at) {
    const std::string from = model_.Cell(at, JournalColumn::kFrom);
    return model_.Cell(at, JournalColumn::kTime) + (from.empty() ? "" : ", " + from);
  };
  pane_titles_ = {title(left), title(right)};
  // A readable pair has at least its headings, so no rows at all means that a record could not be
  // read.
  if (unfolded_rows_.empty()) {
    pane_ = JournalPane::kChanges;
    pane_lines_ = {"These two launches can't be compared: a record is not readable."};
  }
  host_.PaneChanged();
}

void JournalController::Unfold(size_t side_row) {
  if (pane_ != JournalPane::kSideBySide || side_row >= pane_rows_.size() || pane_rows_[side_row].folded == 0) return;
  // Each row stands for one row of every row, a folded one for as many as it folds.
  size_t offset = 0;
  // With folded counts 0, 5, 0, 4, opening row 3 gives offset 1 + 5 + 1 = 7, so rows 7 to 10 of
  // unfolded_rows_ take its place. Rows opened earlier count 1 each, so the sum still holds after
  // them.
  for (size_t i = 0; i < side_row; ++i) offset += std::max<size_t>(pane_rows_[i].folded, 1);
  const size_t count = pane_rows_[side_row].folded;
  if (offset + count > unfolded_rows_.size()) return;
  pane_rows_.erase(pane_rows_.begin() + static_cast<std::ptrdiff_t>(side_row));
  pane_rows_.insert(pane_rows_.begin() + static_cast<std::ptrdiff_t>(side_row),
                    unfolded_rows_.begin() + static_cast<std::ptrdiff_t>(offset),
                    unfolded_rows_.begin() + static_cast<std::ptrdiff_t>(offset + count));
  host_.PaneChanged();
}

void JournalController::KeepPicked() {
  if (picked_.empty()) return;
  const std::optional<size_t> row = model_.RowOf(picked_.front());
  // A pick the filter hides has no row, and then nothing is stored.
  if (!row) return;
  kept_note_ = model_.KeepBaseline(*row)
                   ? "The next launches compare with " + model_.Entry(*row).listed.file_name + " (CompareWith stored in the settings file)"
                   : std::string("CompareWith could not be stored: the settings file can't be written");
  SyncStatus();
  host_.ListChanged();
}

void JournalController::SyncStatus() {
  std::string status;
  const size_t total = model_.Total();
  if (total == 0) {
    status = "No launch records in the output folder";
  } else if (model_.Filter().empty()) {
    status = Launches(total);
  } else {
    status = Counted(model_.Count()) + " of " + Launches(total) + " hold \"" + model_.Filter() + "\"";
    if (model_.Filtering()) status += "; looking... " + Counted(model_.FilterLookedAt()) + " of " + Counted(total);
  }
  // The note stays through filtering and picking until the next Open clears it.
  if (!kept_note_.empty()) status += ". " + kept_note_;
  std::string shown;
  AppendShownUtf8(status, shown);
  status_ = std::move(shown);
}

void JournalController::SyncWorking() {
  const bool working = model_.Filtering();
  // The host hears of a change only, not of each step.
  if (working == working_) return;
  working_ = working;
  host_.Working(working);
}

}  // namespace view
