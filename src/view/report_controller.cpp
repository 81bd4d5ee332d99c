/*
 * Turns keys, mouse, wheel, menu and find requests into cursor moves, edits and scrolling of one
 * report, and tells the host what to repaint or update. Text goes from model_ (lines and cursor)
 * through SegmentAt, which decodes and lays out stretches of lines on demand, and rows_, which
 * counts wrapped rows, to Pieces for drawing. Indexing and finding work in steps: Indexing(true)
 * tells the host that work is left, and IndexStep does a share of it. Layouts depend on the text
 * and the width, so a change of either must clear the cached segments before positions are worked
 * out again.
 */
#include "view/report_controller.h"

#include <new>

#include "text/utf8_sequence.h"
#include "view/find_text.h"
#include "view/shown_text.h"
#include "view/view_limits.h"

namespace view {

int ReportController::Segment::UnitOf(size_t byte) const {
  // byte_of ascends, so this finds the first unit starting at or after byte. With byte_of {0, 1,
  // 3}, offset 1 is unit 1, and offset 2, inside that character, gives unit 2.
  auto it = std::lower_bound(byte_of.begin(), byte_of.end(), static_cast<uint32_t>(byte - first_byte));
  return static_cast<int>(it - byte_of.begin());
}

size_t ReportController::Segment::ByteOf(int unit) const {
  // Units out of range are held to the first or last entry, so byte_of must have at least one:
  // with none the upper bound would be -1.
  unit = std::clamp(unit, 0, static_cast<int>(byte_of.size()) - 1);
  return first_byte + byte_of[static_cast<size_t>(unit)];
}

ReportController::ReportController(ViewHost& host)
    : host_(host),
      rows_(model_, {[this](size_t line) { return SegmentAt(line, 0).layout->Rows(); },
                     [this](Pos pos) {
                       // Segment 0 holds the whole of a line that is not Huge, so its layout knows
                       // all the line's wrapped rows.
                       const Segment& s = SegmentAt(pos.line, 0);
                       return s.layout->RowOfUnit(s.UnitOf(pos.byte));
                     }}) {}

void ReportController::SetReport(std::shared_ptr<const void> owner, std::string_view bytes,
                                 std::vector<size_t> value_breaks) {
  // The whole report after its head keeps the reader's place and selection, unless they edited.
  const std::string_view before = model_.Lines().Original();
  // Compared before owner_ and the model's lines are replaced, because before is only a view of
  // the old bytes.
  const bool follows = !model_.Lines().Edited() && !before.empty() && bytes.substr(0, before.size()) == before;
  const Pos cursor = model_.Cursor();
  const Pos anchor = model_.Anchor();
  search_.reset();
  owner_ = owner;
  value_breaks_ = value_breaks;
  // Only a first step is indexed here, so the view can be drawn at once; IndexStep finds the other
  // lines.
  model_.SetReport(std::move(owner), bytes, kFirstIndexStep, std::move(value_breaks));
  if (follows) {
    // Anchor first, then the cursor extending from it: this brings back the selection with its
    // direction. top_ is left alone, so the view doesn't jump.
    model_.SetCursor(anchor, false);
    model_.SetCursor(cursor, true);
  } else {
    top_ = {};
    goal_x_ = -1;
  }
  // The sizes are the same, but the call drops the old text's layouts, clamps top_ to the new rows
  // and repaints.
  SetMetrics(width_, height_, row_height_, char_width_);
  host_.Indexing(!model_.Complete());
  SyncEditsShown();
}

void ReportController::BackToReport() {
  if (!model_.Lines().Edited()) return;
  const Pos cursor = model_.Cursor();
  const Row top = top_;
  search_.reset();
  // owner_ and value_breaks_ were kept by SetReport for this: the report is indexed anew from its
  // original bytes.
  model_.SetReport(owner_, model_.Lines().Original(), kFirstIndexStep, value_breaks_);
  model_.SetCursor(cursor, false);
  // The wrapped row is dropped, as the line may wrap differently without the edits. A line the
  // first index step hasn't reached yet sends the view to the top.
  top_ = top.line < model_.LineCount() ? Row{top.line, 0} : Row{};
  goal_x_ = -1;
  SetMetrics(width_, height_, row_height_, char_width_);
  SyncBusy();
  host_.Repaint();
  host_.TextEdited();
  SyncEditsShown();
}

std::optional<ChangesGlance> ReportController::Glance() {
  // The glance needs only the head of the report, so indexing is pushed on just until
  // kGlanceHeadBytes are known, or all of a shorter report.
  if (!model_.Complete() && model_.Lines().Indexed() < kGlanceHeadBytes) {
    while (!model_.Complete() && model_.Lines().Indexed() < kGlanceHeadBytes) model_.IndexSome(kIndexStep);
    rows_.Refresh();
    SyncScrollBar();
    SyncBusy();
  }
  return GlanceAtChanges(model_.LineCount(), [this](size_t n) { return model_.Line(n); });
}

void ReportController::ShowLineAtTop(size_t line) {
  // A line not indexed yet counts as not there, and nothing moves.
  if (line >= model_.LineCount()) return;
  goal_x_ = -1;
  model_.SetCursor({line, 0}, false);
  SetTop({line, 0});
  host_.CursorMoved();
}

// Line by line against the report's bytes, each line's break being CR LF or LF as the index
// reads them. A large report is not read through at every key: any edit there counts.
bool ReportController::DiffersFromReport() const {
  const text::ReportLines& lines = model_.Lines();
  if (!lines.Edited()) return false;
  const std::string_view original = lines.Original();
  if (original.size() > kWholeTextLimit || !model_.Complete()) return true;
  size_t at = 0;
  const size_t count = model_.LineCount();
  for (size_t n = 0; n < count; ++n) {
    const std::string_view line = model_.Line(n);
    // A match also proves that at plus the line's size stays within original, so at never passes
    // its end, where substr would throw.
    if (original.substr(at, line.size()) != line) return true;
    at += line.size();
    if (n + 1 == count) break;
    if (original.substr(at, 2) == "\r\n") {
      at += 2;
    } else if (original.substr(at, 1) == "\n") {
      at += 1;
    } else {
      return true;
    }
  }
  // Bytes left over mean that the end was cut off. For "a\r\nb\n" with the lines "a", "b" and "",
  // at goes 1, 3, 4, 5, the full size, so nothing differs.
  return at != original.size();
}

void ReportController::SyncEditsShown() {
  const bool shown = DiffersFromReport();
  // The host hears of a change only, not of every key; typing a letter and deleting it again in a
  // small report reports true, then false.
  if (shown == edits_shown_) return;
  edits_shown_ = shown;
  host_.EditsShown(shown);
}

void ReportController::SetMetrics(int width, int height, int row_height, int char_width) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  row_height_ = std::max(1, row_height);
  char_width_ = std::max(1, char_width);
  // The layouts were made for the old width, and RowCount below lays lines out again, so they have
  // to go first.
  ClearSegments();
  // The bytes a row of a huge line takes, counted in character widths: 800 pixels between the
  // margins at 8 a character make 100. A view narrower than its margins gives 0, not a negative
  // number turned huge by the cast.
  rows_.SetRowBytes(static_cast<size_t>(std::max(0, (width_ - 2 * kMargin) / char_width_)));
  // A wider view wraps a line into fewer rows, so the top row may no longer exist.
  if (top_.line < model_.LineCount()) top_.row = std::min(top_.row, rows_.RowCount(top_.line) - 1);
  SetTop(top_);
}

void ReportController::IndexStep() {
  bool done = true;  // also when indexing failed: the lines found so far are what there is
  try {
    if (!model_.Complete()) {
      // done changes only when IndexSome returns. If memory runs out in SearchStep afterwards, the
      // find is dropped but done still tells whether lines are left, and indexing goes on.
      done = model_.IndexSome(kIndexStep);
      rows_.Refresh();
      SyncScrollBar();
      host_.Repaint();
    }
    if (search_ && SearchStep(kFindStep)) search_.reset();
  } catch (const std::bad_alloc&) {
    search_.reset();
  }
  // Both jobs share the one busy state, so it ends only when neither lines nor a find are left.
  if (done && !search_) host_.Indexing(false);
}

void ReportController::FinishIndexing() {
  if (model_.Complete()) return;
  model_.FinishIndexing();
  // A find still going on keeps the host busy even though all lines are known now.
  SyncBusy();
  rows_.Refresh();
  SyncScrollBar();
}

void ReportController::SyncBusy() { host_.Indexing(!model_.Complete() || search_.has_value()); }

// --- layout -------------------------------------------------------------------------------------

void ReportController::ClearSegments() const {
  segments_.clear();
  segment_units_ = 0;
}

// Returns the cached layout or makes it. A line that is not huge is one segment, 0, wrapped by the
// layout; a huge line has a segment for each row, cut by bytes and not wrapped, so only the rows
// needed are decoded. The reference lasts until the cache is cleared, which a later call may do.
const ReportController::Segment& ReportController::SegmentAt(size_t line, size_t segment) const {
  const std::pair key{line, segment};
  if (auto found = segments_.find(key); found != segments_.end()) return *found->second;
  // Emptied whole when either limit is reached, before the new segment is added, so the segment
  // about to be returned is not among those dropped.
  if (segments_.size() >= kMaxSegments || segment_units_ >= kMaxSegmentUnits) ClearSegments();
  auto made = std::make_unique<Segment>();
  Segment& s = *made;
  const std::string_view bytes = model_.Line(line);
  const bool huge = rows_.Huge(line);
  s.first_byte = huge ? rows_.RowStart(bytes, segment) : 0;
  s.end_byte = huge ? rows_.RowStart(bytes, segment + 1) : bytes.size();
  ShownText shown = DecodeShown(bytes.substr(s.first_byte, s.end_byte - s.first_byte));
  s.byte_of = std::move(shown.byte_of);
  s.layout = host_.LayOut(std::move(shown.text), !huge, std::max(1, width_ - 2 * kMargin));
  segment_units_ += s.byte_of.size();
  return *(segments_[key] = std::move(made));
}

// --- positions ----------------------------------------------------------------------------------

Pos ReportController::PosInRow(Row row, double x) const {
  if (row.line >= model_.LineCount()) return model_.End();
  const bool huge = rows_.Huge(row.line);
  const Segment& s = SegmentAt(row.line, huge ? row.row : 0);
  // In a huge line the row chose the segment, and its layout has just one row; otherwise the row
  // picks one within the whole line's layout.
  const size_t index = huge ? 0 : std::min(row.row, s.layout->Rows() - 1);
  const int start = s.layout->RowStart(index);
  const int end = s.layout->RowEnd(index);
  // Far beyond the row means its end; text layout positions overflow long before 1e9.
  int unit = s.layout->UnitAt(index, std::clamp(x - kMargin, -1e5, 1e5));
  // The end of a wrapped row is the start of the next one: stay in the row asked for.
  if (unit >= end && end < s.Units() && end > start) unit = end - 1;
  size_t byte = s.ByteOf(unit);
  // The same rule for a huge line: end_byte is where the next segment starts, so the position
  // steps back one character, unless the line itself ends there.
  if (huge && byte >= s.end_byte && s.end_byte < model_.Line(row.line).size()) {
    byte = text::PreviousCharacter(model_.Line(row.line), s.end_byte);
  }
  return {row.line, byte};
}

Pos ReportController::PosAt(int x, int y) const {
  Row row = top_;
  // Walks a row at a time from the top. With rows of 20 pixels, y = 45 steps twice (45, 25, 5) and
  // lands in the third row; y = -5 steps back once. Running out of rows gives the end or the start
  // of the text.
  for (int at = y; at >= row_height_; at -= row_height_) {
    if (!rows_.Next(row)) return model_.End();
  }
  for (int at = y; at < 0; at += row_height_) {
    if (!rows_.Previous(row)) return {};
  }
  return PosInRow(row, x);
}

double ReportController::XOf(Pos pos) const {
  // RowOf comes before SegmentAt because it may lay out lines itself, and that could clear the
  // cache under a reference already held.
  const Row row = rows_.RowOf(pos);
  const bool huge = rows_.Huge(pos.line);
  const Segment& s = SegmentAt(pos.line, huge ? row.row : 0);
  return s.layout->XOfUnit(huge ? 0 : row.row, s.UnitOf(pos.byte)) + kMargin;
}

int ReportController::YOf(Row row) const {
  if (row < top_) return -1;
  // One row more than the visible ones still counts, for a row cut by the lower edge.
  const size_t limit = static_cast<size_t>(VisibleRows()) + 1;
  const size_t distance = rows_.Distance(top_, row, limit);
  // A distance stopped by limit doesn't lead to row. With 30 visible rows, a row 100 below the top
  // gives 31, and moving 31 ends elsewhere, so it counts as off the view.
  if (rows_.Moved(top_, static_cast<long long>(distance)) != row) return -1;
  return static_cast<int>(distance) * row_height_;
}

// Empty when the position is off the view or its line unknown; callers test for that. The width is
// the average cell's, not the character's own.
Rect ReportController::CharacterRect(Pos pos) const {
  if (pos.line >= model_.LineCount()) return {};
  const int y = YOf(rows_.RowOf(pos));
  if (y < 0) return {};
  return {static_cast<int>(XOf(pos)), y, char_width_, row_height_};
}

Rect ReportController::CaretRect() const {
  Rect rect = CharacterRect(model_.Cursor());
  if (!rect.Empty()) rect.width = 1;
  return rect;
}

std::vector<ReportController::Piece> ReportController::Pieces() const {
  std::vector<Piece> pieces;
  if (model_.LineCount() == 0) return pieces;
  const auto [from, to] = model_.Selection();
  const Pos cursor = model_.Cursor();
  Row row = top_;
  for (int y = 0; y < height_;) {
    const bool huge = rows_.Huge(row.line);
    const Segment& s = SegmentAt(row.line, huge ? row.row : 0);
    // A line that is not huge gives one piece with all its rows from row.row on, so only the first
    // piece can start inside a line. A huge line gives a piece for each row.
    Piece piece{&s, huge ? 0 : row.row, huge ? 1 : s.layout->Rows() - row.row, y, 0, 0, -1};
    if (from != to && from.line <= row.line && row.line <= to.line) {
      const size_t start = std::max(s.first_byte, row.line == from.line ? from.byte : 0);
      const size_t end = std::min(s.end_byte, row.line == to.line ? to.byte : s.end_byte);
      if (start < end) {
        piece.selected_from = s.UnitOf(start);
        piece.selected_to = s.UnitOf(end);
      }
    }
    // At the border of two segments the cursor belongs to the later one, so it isn't drawn twice;
    // at the end of the line there is no later one, and this segment keeps it.
    if (cursor.line == row.line && s.first_byte <= cursor.byte &&
        (cursor.byte < s.end_byte || s.end_byte == model_.Line(row.line).size())) {
      piece.cursor = s.UnitOf(cursor.byte);
    }
    pieces.push_back(piece);
    y += static_cast<int>(piece.rows) * row_height_;
    if (huge) {
      if (!rows_.Next(row)) break;
    } else {
      if (row.line + 1 >= model_.LineCount()) break;
      row = {row.line + 1, 0};
    }
  }
  return pieces;
}

// --- scrolling ----------------------------------------------------------------------------------

void ReportController::SetTop(Row top) {
  // Scrolling ends here, so top_ is clamped and the scroll bar kept in step with it.
  top_ = rows_.ClampTop(top, static_cast<size_t>(VisibleRows()));
  SyncScrollBar();
  host_.Repaint();
}

void ReportController::ScrollRows(long long delta) { SetTop(rows_.Moved(top_, delta)); }

void ReportController::ScrollTo(Pos pos) {
  SetTop(rows_.TopShowing(top_, rows_.RowOf(pos), static_cast<size_t>(VisibleRows())));
}

void ReportController::ScrolledTo(long long value, bool at_end) {
  SetTop(at_end ? rows_.LastTop(static_cast<size_t>(VisibleRows())) : rows_.RowOfValue(value));
}

void ReportController::Scroll(ScrollStep step) {
  const long long page = VisibleRows();
  switch (step) {
    case ScrollStep::kLineUp:
      return ScrollRows(-1);
    case ScrollStep::kLineDown:
      return ScrollRows(1);
    case ScrollStep::kPageUp:
      return ScrollRows(-page);
    case ScrollStep::kPageDown:
      return ScrollRows(page);
    case ScrollStep::kTop:
      return SetTop({});
    case ScrollStep::kBottom:
      // The last row isn't known until every line is.
      FinishIndexing();
      return SetTop(rows_.LastTop(static_cast<size_t>(page)));
  }
}

void ReportController::Wheel(int delta, int lines) {
  // Fine wheels and touchpads send parts of a notch: they add up.
  wheel_rest_ += delta;
  // A notch is 120. Three deltas of 40 make one; -150 gives -1 and leaves -30, as division cuts
  // toward zero. A positive delta scrolls up, hence the minus sign below.
  const int notches = wheel_rest_ / 120;
  wheel_rest_ -= notches * 120;
  if (notches == 0) return;
  ScrollRows(-notches * static_cast<long long>(lines == kWheelPage ? VisibleRows() : lines));
}

void ReportController::SyncScrollBar() {
  const int visible = VisibleRows();
  const long long last = rows_.ValueOf(rows_.LastTop(static_cast<size_t>(visible)));
  // The position is held to last, so the host never gets one beyond the range sent with it.
  host_.SetScrollBar(last, std::min(rows_.ValueOf(top_), last), visible);
}

void ReportController::EnsureCursorVisible() { ScrollTo(model_.Cursor()); }

// --- cursor and edits ---------------------------------------------------------------------------

void ReportController::MoveCursor(Pos pos, bool extend) {
  model_.SetCursor(pos, extend);
  // While dragging, the selection changes with every move, so it is offered once, by MouseUp.
  if (extend && !dragging_) host_.OfferSelection();
  EnsureCursorVisible();
  host_.Repaint();
  host_.CursorMoved();
}

// Has to follow each change of the text, as in Type, Cut and the delete keys. Layouts and row
// counts are renewed before SetTop, which clamps against them.
void ReportController::Edited() {
  // The lines a find was going through are gone.
  search_.reset();
  host_.Indexing(false);
  ClearSegments();
  rows_.Refresh();
  goal_x_ = -1;
  SetTop(top_);
  EnsureCursorVisible();
  host_.Repaint();
  host_.TextEdited();
  SyncEditsShown();
}

void ReportController::Type(std::string_view utf8) {
  model_.InsertText(utf8);
  Edited();
}

void ReportController::Select(Pos anchor, Pos cursor) {
  model_.SetCursor(anchor, false);
  MoveCursor(cursor, true);
}

void ReportController::SelectAll() {
  // Without this only the lines indexed so far would be selected. The view stays where it is,
  // though the cursor may leave it.
  FinishIndexing();
  model_.SelectAll();
  host_.OfferSelection();
  host_.Repaint();
}

void ReportController::Copy() {
  if (model_.HasSelection()) host_.CopySelection();
}

void ReportController::Cut() {
  if (!model_.HasSelection()) return;
  // Copied first, because the host reads the selection that the next call deletes.
  host_.CopySelection();
  model_.DeleteSelection();
  Edited();
}

void ReportController::Paste() {
  const std::string text = host_.ClipboardText();
  if (!text.empty()) Type(text);
}

// --- keyboard -----------------------------------------------------------------------------------

bool ReportController::Press(Key key, bool shift, bool control) {
  // These commands come before goal_x_ is touched, so copying or finding between two Down keys
  // doesn't itself lose the column.
  switch (key) {
    case Key::kSelectAll:
      SelectAll();
      return true;
    case Key::kCopy:
      Copy();
      return true;
    case Key::kPaste:
      Paste();
      return true;
    case Key::kCut:
      Cut();
      return true;
    case Key::kFind:
      OpenFind();
      return true;
    case Key::kFindNext:
      if (find_text_.empty()) {
        OpenFind();
      } else {
        FindNext(shift);
      }
      return true;
    case Key::kSave:
      host_.SaveAs();
      return true;
    case Key::kEscape:
      // Returning false leaves Escape to the host when there is no find to close.
      if (!find_open_) return false;
      CloseFind();
      return true;
    default:
      break;
  }
  // goal_x_ is the x that up and down aim for, -1 when there is none. Other keys that move or edit
  // drop it, so it is cleared here and set again by vertical.
  const double keep_x = goal_x_;
  goal_x_ = -1;
  auto vertical = [&](long long delta) {
    // The first vertical move takes the cursor's x and later ones keep it: from x = 300 through a
    // short line, the cursor comes back to 300 in the next long one.
    const double x = keep_x >= 0 ? keep_x : XOf(model_.Cursor());
    const Row from = rows_.RowOf(model_.Cursor());
    const Row row = rows_.Moved(from, delta);
    // Only a move that gets nowhere goes to the start or end of the text. With 10 rows left and a
    // page of 30, the first page down reaches the last row at the same x, the second its end.
    MoveCursor(row == from ? (delta > 0 ? model_.End() : Pos{}) : PosInRow(row, x), shift);
    goal_x_ = x;
  };
  const long long page = VisibleRows();
  switch (key) {
    case Key::kLeft:
      MoveCursor(model_.KeyLeft(shift), shift);
      break;
    case Key::kRight:
      MoveCursor(model_.KeyRight(shift), shift);
      break;
    case Key::kUp:
      control ? ScrollRows(-1) : vertical(-1);
      break;
    case Key::kDown:
      control ? ScrollRows(1) : vertical(1);
      break;
    case Key::kPageUp:
      // A page turns the view and the cursor with it.
      ScrollRows(-page);
      vertical(-page);
      break;
    case Key::kPageDown:
      ScrollRows(page);
      vertical(page);
      break;
    case Key::kHome:
      // An x far outside the text, which PosInRow clamps, stands for the row's start here and for
      // its end under kEnd. It is the wrapped row's, not the line's.
      MoveCursor(control ? Pos{} : PosInRow(rows_.RowOf(model_.Cursor()), -1e9), shift);
      break;
    case Key::kEnd:
      if (control) FinishIndexing();
      MoveCursor(control ? model_.End() : PosInRow(rows_.RowOf(model_.Cursor()), 1e9), shift);
      break;
    case Key::kBackspace:
      model_.Backspace();
      Edited();
      break;
    case Key::kDelete:
      model_.DeleteForward();
      Edited();
      break;
    case Key::kEnter:
      Type("\n");
      break;
    default:
      // A key not used here must leave the aimed x as it was.
      goal_x_ = keep_x;
      return false;
  }
  return true;
}

// --- mouse --------------------------------------------------------------------------------------

void ReportController::MouseDown(int x, int y, bool shift) {
  goal_x_ = -1;
  // Set before MoveCursor, so that a click with shift doesn't offer a selection that MouseUp will
  // offer anyway.
  dragging_ = true;
  MoveCursor(PosAt(x, y), shift);
}

void ReportController::MouseMove(int x, int y) {
  if (!dragging_) return;
  MoveCursor(PosAt(x, y), true);
  // Held above or below the view, the selection keeps growing while the text scrolls.
  host_.DragTimer(y < 0 || y >= height_);
}

void ReportController::MouseUp() {
  dragging_ = false;
  host_.DragTimer(false);
  host_.OfferSelection();
}

void ReportController::DoubleClick(int x, int y) {
  const auto [start, end] = model_.WordAt(PosAt(x, y));
  model_.SetCursor(start, false);
  MoveCursor(end, true);
}

void ReportController::DragStep(int x, int y) {
  if (!dragging_) return;
  // The timer is wanted only while the pointer is outside the view, so a y that isn't above it
  // means below. The view has scrolled already, so the cursor is set without MoveCursor's own
  // scrolling.
  ScrollRows(y < 0 ? -1 : 1);
  model_.SetCursor(PosAt(x, y), true);
  host_.Repaint();
}

void ReportController::PasteAt(int x, int y, std::string_view utf8) {
  if (utf8.empty()) return;
  // Drops the selection, so the text goes in at the point and replaces nothing.
  MoveCursor(PosAt(x, y), false);
  Type(utf8);
}

// --- menu and assistive technology --------------------------------------------------------------

std::vector<MenuItem> ReportController::MenuItems() const {
  std::vector<MenuItem> items{{MenuCommand::kCopy, "&Copy", model_.HasSelection(), false},
                              {MenuCommand::kPaste, "&Paste", host_.ClipboardHasText(), false},
                              {MenuCommand::kSelectAll, "Select &All", true, true},
                              {MenuCommand::kFind, "&Find...", true, true},
                              {MenuCommand::kSaveAs, "&Save As...", true, false}};
  if (host_.CommandOffered()) items.push_back({MenuCommand::kCopyCommand, "Copy as co&mmand", true, true});
  return items;
}

void ReportController::Choose(MenuCommand command) {
  switch (command) {
    case MenuCommand::kCopy:
      return Copy();
    case MenuCommand::kPaste:
      return Paste();
    case MenuCommand::kSelectAll:
      return SelectAll();
    case MenuCommand::kFind:
      return OpenFind();
    case MenuCommand::kSaveAs:
      return host_.SaveAs();
    case MenuCommand::kCopyCommand:
      // Asked again, because the offer may have ended since the menu was made.
      if (host_.CommandOffered()) host_.CopyCommand();
      return;
  }
}

std::pair<int, int> ReportController::MenuPoint() const {
  const Rect caret = CaretRect();
  if (caret.Empty()) return {kMargin, std::min(row_height_, height_ / 2)};
  // Just below the caret, but inside the view: at height 400 with rows of 20, a caret at y = 390
  // gives 399, not 410.
  return {caret.x, std::min(caret.y + row_height_, std::max(0, height_ - 1))};
}

// At most kWholeTextLimit bytes, counting a byte for each line break: an edit (a paste) can
// make a small report large and the other way round. Reads no more than that many bytes' lines.
bool ReportController::SmallText() const {
  if (!model_.Complete()) return false;
  if (!model_.Lines().Edited()) return model_.Lines().OriginalSize() <= kWholeTextLimit;
  size_t size = 0;
  for (size_t line = 0; line < model_.LineCount(); ++line) {
    // No break is counted before the first line: "ab" and "cd" make 5.
    size += model_.Line(line).size() + (line > 0 ? 1 : 0);
    if (size > kWholeTextLimit) return false;
  }
  return true;
}

std::pair<size_t, size_t> ReportController::OfferedLines() const {
  // The range is half-open. For a large text it begins at the top line; each line takes at least
  // one row, so as many lines as visible rows, and one more, cover the view.
  if (SmallText()) return {0, model_.LineCount()};
  const size_t first = top_.line;
  return {first, std::min(model_.LineCount(), first + static_cast<size_t>(VisibleRows()) + 1)};
}

// --- find ---------------------------------------------------------------------------------------

void ReportController::OpenFind() {
  // A short selection in one line is what a person most likely looks for next.
  const auto [from, to] = model_.Selection();
  // A selection that is longer or crosses lines leaves the last text looked for in place.
  if (from.line == to.line && from.byte < to.byte && to.byte - from.byte <= 256) {
    find_text_.clear();
    model_.AppendSelected(find_text_);
  }
  find_open_ = true;
  host_.ShowFind(true);
}

void ReportController::CloseFind() {
  find_open_ = false;
  // find_text_ stays, so find next still works with the find closed.
  search_.reset();
  SyncBusy();
  host_.ShowFind(false);
}

void ReportController::SetFindText(std::string_view utf8) {
  if (utf8 == find_text_) return;
  find_text_ = utf8;
  if (find_text_.empty()) {
    search_.reset();
    SyncBusy();
    return;
  }
  // Starts at the selection's start, not its end: with "ab" found and "c" typed after it, the same
  // place is tried first for "abc".
  StartSearch(model_.Selection().first, false);
}

void ReportController::FindNext(bool backward) {
  if (find_text_.empty()) return;
  const auto [from, to] = model_.Selection();
  // Forward from the match's end, backward from its start, so the match now selected isn't found
  // again.
  StartSearch(backward ? from : to, backward);
}

void ReportController::StartSearch(Pos origin, bool backward) {
  search_ = Search{FoldedNeedle(find_text_), origin, origin, backward, false};
  // A small text is looked through at once; a large one goes on between events.
  if (SearchStep(kFindStep)) search_.reset();
  SyncBusy();
}

// Looks at about budget bytes; true once the find has ended, with a match or without.
bool ReportController::SearchStep(size_t budget) {
  // After true the caller must reset search_, as StartSearch and IndexStep do; EndSearch doesn't.
  Search& s = *search_;
  if (model_.LineCount() == 0) {
    if (!model_.Complete()) return false;
    return EndSearch(std::nullopt), true;
  }
  while (true) {
    if (s.backward) {
      if (s.at.line >= model_.LineCount()) s.at = model_.End();
    } else if (s.at.line >= model_.LineCount()) {
      if (!model_.Complete()) return false;  // on once more lines are known
      // Past the last line a second time: the whole text has been gone through.
      if (s.wrapped) return EndSearch(std::nullopt), true;
      s.wrapped = true;
      s.at = {};
      continue;
    }
    // After wrapping, the find is over once it has passed the place it started from.
    if (s.wrapped && (s.backward ? s.at < s.origin : s.origin.line < s.at.line)) return EndSearch(std::nullopt), true;
    const std::string_view line = model_.Line(s.at.line);
    const bool origin_line = s.wrapped && s.at.line == s.origin.line;
    // The starting line is looked at in two parts. Forward from byte 10, the first pass takes 10
    // to the line's end, and the pass after wrapping takes 0 to 10.
    LineSpan span = s.backward ? LineSpan{origin_line ? s.origin.byte : 0, std::min(s.at.byte, line.size())}
                               : LineSpan{s.at.byte, origin_line ? s.origin.byte : line.size()};
    const size_t before = span.to - std::min(span.from, span.to);
    if (const auto match = FindInLine(line, s.needle, s.backward, span, budget)) {
      EndSearch(std::pair{Pos{s.at.line, match->start}, Pos{s.at.line, match->end}});
      return true;
    }
    // FindInLine shrinks span by what it looked at: 0..5000 left as 4096..5000 counts 4096. The
    // cost added for a line makes empty lines use up budget too, so a long run of them can't hold
    // up one step.
    const size_t looked = before - (span.to - std::min(span.from, span.to)) + kFindLineCost;
    budget -= std::min(budget, looked);
    if (!span.Empty()) {
      // The budget ran out inside a long line; the next step goes on from here.
      s.at.byte = s.backward ? span.to : span.from;
    } else if (origin_line) {
      return EndSearch(std::nullopt), true;
    } else if (!s.backward) {
      s.at = {s.at.line + 1, 0};
    } else if (s.at.line > 0) {
      s.at = {s.at.line - 1, model_.Line(s.at.line - 1).size()};
    } else {
      // Round from the end, once every line is known.
      if (!model_.Complete()) return false;
      s.wrapped = true;
      s.at = model_.End();
      if (s.at < s.origin) return EndSearch(std::nullopt), true;
    }
    // Tested last, so a call that has a line to look at gets through at least one stretch.
    if (budget == 0) return false;
  }
}

void ReportController::EndSearch(std::optional<std::pair<Pos, Pos>> match) {
  if (match) {
    goal_x_ = -1;
    // The match becomes the selection with the cursor at its end, where the next forward find
    // starts. Without a match the selection and the view stay as they were.
    model_.SetCursor(match->first, false);
    model_.SetCursor(match->second, true);
    // The whole match where it fits, its end at least.
    ScrollTo(match->first);
    EnsureCursorVisible();
    host_.Repaint();
    host_.CursorMoved();
  }
  host_.FindEnded(match.has_value());
}

}  // namespace view
