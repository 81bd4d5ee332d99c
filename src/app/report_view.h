// The window's view of the report: any bytes, any size, shown as soon as they are handed over.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QByteArray>
#include <QString>

#include "text/report_lines.h"

class QTextLayout;
class QTimer;

/// A multi-line text view that keeps the report's bytes as they are and decodes and lays out
/// only the lines it paints, each line its own paragraph (one line's bidirectional controls
/// never reach another). Editable in place; edits stay in the view. Word wrap at the widget's
/// width; a line too long to lay out as a paragraph wraps at a fixed number of bytes instead.
class ReportView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit ReportView(QWidget* parent = nullptr);
  ~ReportView() override;

  /// Replaces the whole content with a copy of bytes, dropping every edit.
  void SetReport(std::string_view bytes);
  /// The same without a copy: owner keeps bytes alive for as long as the view shows them.
  void SetReport(std::shared_ptr<const void> owner, std::string_view bytes);

  /// The whole text as shown, lines joined by "\n". Meant for small reports.
  QString Text();
  /// The selection as shown and as Copy puts it on the clipboard, lines joined by "\n".
  QString SelectedText();
  /// The same in UTF-8, the clipboard's own form.
  QByteArray SelectedUtf8();
  /// Every line, the empty one after a final break included.
  size_t LineCount();
  /// True once every line of the report has been found (done in steps after SetReport).
  bool Indexed() const { return lines_.Complete(); }
  /// Rows on screen that line n (n < LineCount()) takes at the view's width.
  size_t RowsOf(size_t line) const { return RowCount(line); }

  void SelectAll();
  void Copy();
  void Paste();
  /// Types text at the cursor in place of the selection, as the keyboard and Paste do.
  void InsertText(const QString& text);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  friend class ReportViewAccessible;

  /// A place in the text: a line and a byte offset in it, at a character's start.
  struct Pos {
    size_t line = 0;
    size_t byte = 0;
    bool operator==(const Pos& o) const { return line == o.line && byte == o.byte; }
    bool operator<(const Pos& o) const { return line != o.line ? line < o.line : byte < o.byte; }
  };
  /// A row on screen: a line and the row within its wrapped layout.
  struct Row {
    size_t line = 0;
    size_t row = 0;
    bool operator==(const Row& o) const { return line == o.line && row == o.row; }
    bool operator<(const Row& o) const { return line != o.line ? line < o.line : row < o.row; }
  };
  /// A laid-out piece of a line: the whole line, or one row of a very long one.
  struct Segment;
  class PrimarySelection;

  void Reset();
  void IndexStep();
  void FinishIndexing();
  void Relayout();

  bool Huge(size_t line) const;
  size_t RowBytes() const;
  size_t RowStart(std::string_view bytes, size_t row) const;
  Segment& SegmentAt(size_t line, size_t segment) const;
  void ClearSegments() const;
  size_t RowCount(size_t line) const;
  bool NextRow(Row& row) const;
  bool PreviousRow(Row& row) const;
  Row RowOf(Pos pos) const;
  int VisibleRows() const;
  Row LastTop() const;
  Pos End() const;

  Pos PosAt(QPoint point) const;
  Pos PosInRow(Row row, qreal x) const;
  qreal XOf(Pos pos) const;
  QRect CursorRect() const;

  void FindHugeLines();
  long long ValueOf(Row row) const;
  Row RowOfValue(long long value) const;
  void ScrollRows(long long delta);
  void SetTop(Row top);
  void SyncScrollBars();
  void EnsureCursorVisible();
  void MoveCursor(Pos pos, bool extend);
  bool HasSelection() const { return anchor_ != cursor_; }
  std::pair<Pos, Pos> Selection() const;
  void OfferSelection();
  void DeleteRange(Pos from, Pos to);
  void DeleteSelection();
  void Edited();

  std::shared_ptr<const void> owner_;
  text::ReportLines lines_;
  Pos cursor_;
  Pos anchor_;
  Row top_;
  qreal goal_x_ = -1;   // kept while moving up and down
  int wheel_rest_ = 0;  // eighths of a degree not yet scrolled
  bool dragging_ = false;
  bool syncing_ = false;
  int row_height_ = 1;
  int char_width_ = 1;
  QTimer* index_timer_ = nullptr;
  QBasicTimer drag_timer_;
  mutable std::map<std::pair<size_t, size_t>, std::unique_ptr<Segment>> segments_;
  mutable size_t segment_units_ = 0;  // UTF-16 units in segments_
  // The lines that wrap by bytes, each with its rows and the rows of those before it beyond
  // one a line: the vertical scroll bar counts a line as one step, a row of these as one too.
  struct HugeLine {
    size_t line;
    size_t rows;
    long long extra_before;
  };
  std::vector<HugeLine> huge_;
};
