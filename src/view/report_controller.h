// The report view's behaviour apart from any toolkit: the laid-out pieces it keeps, where a
// point falls, scrolling, the keys and the mouse with the goal column, the edit commands, the
// menu and the text offered to assistive technology. A widget paints what it is told and turns
// its events into these calls; both systems' views share every rule here.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "view/changes_glance.h"
#include "view/report_model.h"
#include "view/row_layout.h"

namespace view {

/// Room left and right of the text, in pixels.
inline constexpr int kMargin = 4;

/// Up to this size a report is offered whole to assistive technology, as a plain text edit
/// would; beyond it, the lines on screen, so that no request decodes a GiB.
inline constexpr size_t kWholeTextLimit = size_t{1} << 20;

/// A piece of a line as the widget's toolkit laid it out: its rows, and where each UTF-16 unit
/// of its text goes. x counts from the text's left edge.
class SegmentLayout {
 public:
  virtual ~SegmentLayout() = default;
  /// Rows it takes, at least 1.
  virtual size_t Rows() const = 0;
  /// The row that holds unit.
  virtual size_t RowOfUnit(int unit) const = 0;
  /// The units row starts and ends at (end excluded).
  virtual int RowStart(size_t row) const = 0;
  virtual int RowEnd(size_t row) const = 0;
  /// Where the place before unit is painted in row, and the place in row nearest to x.
  virtual double XOfUnit(size_t row, int unit) const = 0;
  virtual int UnitAt(size_t row, double x) const = 0;
};

/// What the widget does for the controller.
class ViewHost {
 public:
  virtual ~ViewHost() = default;
  /// text laid out in rows of width pixels, or as one row when wrap is false.
  virtual std::unique_ptr<SegmentLayout> LayOut(std::u16string text, bool wrap, int width) = 0;
  /// The text, the top row, the cursor or the selection changed: paint again, and put the caret
  /// where CaretRect says.
  virtual void Repaint() = 0;
  /// The vertical bar: values 0..last, value at the top, page rows to a page.
  virtual void SetScrollBar(long long last, long long value, int page) = 0;
  /// While on: IndexStep at every turn of the event loop, and the busy cursor over the view
  /// (lines are still being found, or a find goes on in steps).
  virtual void Indexing(bool on) = 0;
  /// While on: DragStep with the mouse's place every 50 ms.
  virtual void DragTimer(bool on) = 0;
  /// The selection onto the clipboard, in the system's forms.
  virtual void CopySelection() = 0;
  /// The clipboard's text in UTF-8 (empty when it holds none), and whether it holds text.
  virtual std::string ClipboardText() = 0;
  virtual bool ClipboardHasText() = 0;
  /// A selection is made (a system may offer it to other programs before any copy).
  virtual void OfferSelection() = 0;
  /// For assistive technology: the cursor moved; the text was edited.
  virtual void CursorMoved() = 0;
  virtual void TextEdited() = 0;
  /// Shows the find field with FindText() in it and the focus in it, or hides it (the focus
  /// back in the view when it was in the field).
  virtual void ShowFind(bool /*open*/) {}
  /// A find ended: a match is selected, or there is none (the field may say so).
  virtual void FindEnded(bool /*found*/) {}
  /// Asks for a file name and writes the report's original bytes there (see ReportModel).
  virtual void SaveAs() {}
  /// Whether the window offers "Copy as command", and putting the launch's command on the
  /// clipboard as the window's action does.
  virtual bool CommandOffered() const { return false; }
  virtual void CopyCommand() {}
  /// The text shown became other than the report (an edit), or the report again.
  virtual void EditsShown(bool /*shown*/) {}
};

/// A rectangle in the view's coordinates; empty (width 0) for a place not on screen.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool Empty() const { return width <= 0; }
};

/// The keys the view acts on; the widget turns its system's keys and shortcuts into these, and
/// any other key that types nothing into kOther. kOther (a modifier pressed alone among them)
/// leaves everything as it was, the goal column of Up and Down included, as text editors do.
/// kFind (Ctrl+F), kFindNext (F3; with Shift the previous match) and kSave (Ctrl+S) are the
/// window's wherever the focus is; kEscape closes the find field and is the view's only while
/// that is open.
enum class Key { kLeft, kRight, kUp, kDown, kPageUp, kPageDown, kHome, kEnd, kBackspace, kDelete, kEnter,
                 kSelectAll, kCopy, kPaste, kCut, kFind, kFindNext, kSave, kEscape, kOther };

/// What the scroll bar's arrows, trough and ends ask for.
enum class ScrollStep { kLineUp, kLineDown, kPageUp, kPageDown, kTop, kBottom };

/// The view's menu entries, in order; a separator stands before one with separated set. The
/// last, Copy as command, is the window's, listed only where the host offers it.
enum class MenuCommand { kCopy, kPaste, kSelectAll, kFind, kSaveAs, kCopyCommand };
inline constexpr size_t kMenuItems = 6;
struct MenuItem {
  MenuCommand command;
  std::string_view label;  // with '&' before the access key
  bool enabled;
  bool separated;
};

/// The wheel's lines a notch that stand for a page.
inline constexpr int kWheelPage = -1;

class ReportController {
 public:
  /// A piece of a line laid out: the whole of a short line, or one row of a very long one.
  struct Segment {
    std::vector<uint32_t> byte_of;  // line byte of each UTF-16 unit, and the end
    size_t first_byte = 0;
    size_t end_byte = 0;
    std::unique_ptr<SegmentLayout> layout;

    int Units() const { return static_cast<int>(byte_of.size()) - 1; }
    int UnitOf(size_t byte) const;
    size_t ByteOf(int unit) const;
  };

  /// What a paint shows of one segment: rows row..row+rows of it, the first at y; the units
  /// selected in it (none when equal), and the cursor's unit in it (-1: not in it).
  struct Piece {
    const Segment* segment;
    size_t row;
    size_t rows;
    int y;
    int selected_from;
    int selected_to;
    int cursor;
  };

  explicit ReportController(ViewHost& host);
  ReportController(const ReportController&) = delete;
  ReportController& operator=(const ReportController&) = delete;

  /// Replaces the whole content with bytes, which owner keeps alive, dropping every edit. The
  /// LFs at value_breaks are inside values, not line ends (see ReportModel::SetReport). Bytes
  /// that go on from what is shown keep the place and the selection, when nothing was edited.
  void SetReport(std::shared_ptr<const void> owner, std::string_view bytes, std::vector<size_t> value_breaks = {});
  /// The view's size and its font's row height and character width (all in pixels).
  void SetMetrics(int width, int height, int row_height, int char_width);
  /// Finds more lines (see ViewHost::Indexing), and every line that is still unknown.
  void IndexStep();
  void FinishIndexing();

  const ReportModel& Model() const { return model_; }
  const RowLayout& Rows() const { return rows_; }
  Row Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int RowHeight() const { return row_height_; }
  int CharWidth() const { return char_width_; }
  /// Whole rows the view has room for (at least 1).
  int VisibleRows() const { return std::max(1, height_ / row_height_); }
  bool Dragging() const { return dragging_; }

  /// The place nearest to the point (x, y).
  Pos PosAt(int x, int y) const;
  /// Where the character at pos is painted; empty when it is not on screen. The caret: the
  /// same one pixel wide at the cursor.
  Rect CharacterRect(Pos pos) const;
  Rect CaretRect() const;
  /// What a paint shows, top to bottom.
  std::vector<Piece> Pieces() const;

  void SetTop(Row top);
  void ScrollRows(long long delta);
  /// Scrolls as little as shows pos, if it is not on screen.
  void ScrollTo(Pos pos);
  /// The scroll bar moved to value; at_end: to its end.
  void ScrolledTo(long long value, bool at_end);
  void Scroll(ScrollStep step);
  /// A wheel turned by delta (120 a notch; parts of a notch add up), lines a notch or kWheelPage.
  void Wheel(int delta, int lines);

  /// A key pressed; false when the view does nothing with it.
  bool Press(Key key, bool shift, bool control);
  /// Text typed (or pasted) at the cursor in place of the selection, in UTF-8.
  void Type(std::string_view utf8);

  /// The left button pressed, moved while held, let go, pressed twice; DragStep while it is
  /// held outside the view. PasteAt puts utf8 where the point is.
  void MouseDown(int x, int y, bool shift);
  void MouseMove(int x, int y);
  void MouseUp();
  void DoubleClick(int x, int y);
  void DragStep(int x, int y);
  void PasteAt(int x, int y, std::string_view utf8);

  void SelectAll();
  void Copy();
  void Cut();
  void Paste();
  /// Selects from anchor to cursor (kept within the text) and shows the cursor.
  void Select(Pos anchor, Pos cursor);

  std::vector<MenuItem> MenuItems() const;
  /// Where a menu opened from the keyboard goes: under the caret, or inside the view's top left
  /// corner when the caret's row is scrolled away.
  std::pair<int, int> MenuPoint() const;
  void Choose(MenuCommand command);

  /// The lines offered to assistive technology, first and end: all of a small text, else those
  /// on screen; the text's size as it is now, edits included.
  std::pair<size_t, size_t> OfferedLines() const;

  /// Find. The text looked for, in UTF-8 as typed; whether the find field is open.
  const std::string& FindText() const { return find_text_; }
  bool FindOpen() const { return find_open_; }
  /// Opens the find field, with the selection in it when that is a short piece of one line.
  void OpenFind();
  void CloseFind();
  /// The field's text changed: the first match from the selection's start on is selected.
  void SetFindText(std::string_view utf8);
  /// Selects the next match after the selection (or the previous one before it), round past
  /// the end. The text as shown is looked at line by line, a bounded amount at a time: what a
  /// call does not get through goes on in IndexStep.
  void FindNext(bool backward);
  /// True while a find goes on.
  bool Finding() const { return search_.has_value(); }

  /// Whether the text shown differs from the report: after edits that did not come back to its
  /// bytes (in a report of more than kWholeTextLimit bytes, after any edit).
  bool ShowsEdits() const { return edits_shown_; }
  /// Drops every edit: the report as it came, the cursor and the top kept where they still are.
  void BackToReport();
  /// The Changes section of the report as it came (see GlanceAtChanges), its lines found first
  /// up to kGlanceHeadBytes.
  std::optional<ChangesGlance> Glance();
  /// line at the top of the view, the cursor at its start.
  void ShowLineAtTop(size_t line);

 private:
  const Segment& SegmentAt(size_t line, size_t segment) const;
  bool SmallText() const;
  void ClearSegments() const;
  Pos PosInRow(Row row, double x) const;
  double XOf(Pos pos) const;
  int YOf(Row row) const;
  void SyncScrollBar();
  void EnsureCursorVisible();
  void MoveCursor(Pos pos, bool extend);
  void Edited();
  void StartSearch(Pos origin, bool backward);
  bool SearchStep(size_t budget);
  void EndSearch(std::optional<std::pair<Pos, Pos>> match);
  void SyncBusy();
  bool DiffersFromReport() const;
  void SyncEditsShown();

  // A find going on: where it began and where it is; forward it looks at starts from `at` on,
  // backward at starts before `at`; past the end (or the start) it goes round once.
  struct Search {
    std::string needle;  // folded
    Pos origin;
    Pos at;
    bool backward = false;
    bool wrapped = false;
  };

  ViewHost& host_;
  std::shared_ptr<const void> owner_;  // the report's bytes, kept for BackToReport
  std::vector<size_t> value_breaks_;
  bool edits_shown_ = false;
  ReportModel model_;
  RowLayout rows_;
  Row top_;
  int width_ = 0;
  int height_ = 0;
  int row_height_ = 1;
  int char_width_ = 1;
  double goal_x_ = -1;  // kept while moving up and down
  int wheel_rest_ = 0;  // wheel units not yet scrolled
  bool dragging_ = false;
  bool find_open_ = false;
  std::string find_text_;
  std::optional<Search> search_;
  mutable std::map<std::pair<size_t, size_t>, std::unique_ptr<Segment>> segments_;
  mutable size_t segment_units_ = 0;  // UTF-16 units in segments_
};

}  // namespace view
