#include "app/report_view.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>

#include "app/report_view_accessible.h"
#include "text/utf8_sequence.h"
#include "view/shown_text.h"
#include "view/view_limits.h"

using view::Pos;
using view::Row;

namespace {

using view::kFirstIndexStep;
using view::kIndexStep;
using view::kMaxSegments;
using view::kMaxSegmentUnits;

constexpr int kMargin = 4;

// Nothing may leave through Qt's event dispatch. Out of memory, what was asked is left undone
// and the view stays as it was; any other exception is a fault and ends the program loudly.
template <typename Action>
void Guarded(Action&& action) noexcept {
  try {
    action();
  } catch (const std::bad_alloc&) {
  }
}

QString ToQString(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The X11 primary selection, rendered only when another program asks for it: a selection of
// a GiB costs nothing until pasted somewhere.
class ReportView::PrimarySelection : public QMimeData {
 public:
  explicit PrimarySelection(ReportView* view) : view_(view) {}
  QStringList formats() const override {
    if (view_.isNull() || !view_->Model().HasSelection()) return {};
    return {QStringLiteral("text/plain"), QStringLiteral("text/plain;charset=utf-8")};
  }
  bool hasFormat(const QString& format) const override { return formats().contains(format); }

 protected:
  QVariant retrieveData(const QString& format, QMetaType) const override {
    if (!hasFormat(format)) return {};
    QVariant data;
    Guarded([&] { data = view_->SelectedUtf8(); });
    return data;
  }

 private:
  QPointer<ReportView> view_;
};

struct ReportView::Segment {
  QTextLayout layout;
  std::vector<uint32_t> byte_of;  // line byte of each UTF-16 unit, and the end
  size_t first_byte = 0;
  size_t end_byte = 0;

  int UnitOf(size_t byte) const {
    auto it = std::lower_bound(byte_of.begin(), byte_of.end(), static_cast<uint32_t>(byte - first_byte));
    return static_cast<int>(it - byte_of.begin());
  }
  size_t ByteOf(int unit) const {
    unit = std::clamp(unit, 0, static_cast<int>(byte_of.size()) - 1);
    return first_byte + byte_of[static_cast<size_t>(unit)];
  }
};

ReportView::ReportView(QWidget* parent)
    : QAbstractScrollArea(parent),
      rows_(model_, {[this](size_t line) { return ShortRows(line); }, [this](Pos pos) { return ShortRowOf(pos); }}) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  // Installing is idempotent: Qt keeps each factory once.
  QAccessible::installFactory(ReportViewAccessibleFactory);
  setAccessibleName("Report");
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setRange(0, 0);
  index_timer_ = new QTimer(this);
  index_timer_->setInterval(0);
  connect(index_timer_, &QTimer::timeout, this, &ReportView::IndexStep);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (syncing_) return;
    Guarded([&] {
      SetTop(value >= verticalScrollBar()->maximum() ? rows_.LastTop(static_cast<size_t>(VisibleRows()))
                                                     : rows_.RowOfValue(value));
    });
  });
  SetReport(std::string_view());
}

ReportView::~ReportView() = default;

void ReportView::SetReport(std::string_view bytes) {
  auto copy = std::make_shared<const std::string>(bytes);
  std::string_view view(*copy);
  SetReport(std::move(copy), view);
}

void ReportView::SetReport(std::shared_ptr<const void> owner, std::string_view bytes) {
  model_.SetReport(std::move(owner), bytes, kFirstIndexStep);
  top_ = {};
  goal_x_ = -1;
  Relayout();
  if (!model_.Complete()) index_timer_->start();
}

void ReportView::IndexStep() {
  bool done = true;  // also when indexing failed: the lines found so far are what there is
  Guarded([&] {
    done = model_.IndexSome(kIndexStep);
    rows_.Refresh();
    SyncScrollBars();
    viewport()->update();
  });
  if (done) index_timer_->stop();
}

void ReportView::FinishIndexing() {
  if (model_.Complete()) return;
  model_.FinishIndexing();
  index_timer_->stop();
  rows_.Refresh();
  SyncScrollBars();
}

void ReportView::Relayout() {
  const QFontMetrics metrics(font());
  row_height_ = std::max(1, metrics.lineSpacing());
  char_width_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('x')));
  ClearSegments();
  rows_.SetRowBytes(static_cast<size_t>(std::max(0, (viewport()->width() - 2 * kMargin) / char_width_)));
  if (top_.line < model_.LineCount()) top_.row = std::min(top_.row, rows_.RowCount(top_.line) - 1);
  SyncScrollBars();
  viewport()->update();
}

void ReportView::ClearSegments() const {
  segments_.clear();
  segment_units_ = 0;
}

// --- layout -------------------------------------------------------------------------------------

ReportView::Segment& ReportView::SegmentAt(size_t line, size_t segment) const {
  const std::pair key{line, segment};
  if (auto found = segments_.find(key); found != segments_.end()) return *found->second;
  if (segments_.size() >= kMaxSegments || segment_units_ >= kMaxSegmentUnits) ClearSegments();
  auto& slot = segments_[key];
  slot = std::make_unique<Segment>();
  Segment& s = *slot;
  const std::string_view bytes = model_.Line(line);
  const bool huge = rows_.Huge(line);
  s.first_byte = huge ? rows_.RowStart(bytes, segment) : 0;
  s.end_byte = huge ? rows_.RowStart(bytes, segment + 1) : bytes.size();
  view::ShownText shown = view::DecodeShown(bytes.substr(s.first_byte, s.end_byte - s.first_byte));
  s.byte_of = std::move(shown.byte_of);
  QTextOption option;
  option.setWrapMode(huge ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTextDirection(Qt::LayoutDirectionAuto);
  s.layout.setText(ToQString(shown.text));
  s.layout.setFont(font());
  s.layout.setTextOption(option);
  s.layout.setCacheEnabled(true);
  const qreal width = std::max(1, viewport()->width() - 2 * kMargin);
  s.layout.beginLayout();
  for (int i = 0;; ++i) {
    QTextLine text_line = s.layout.createLine();
    if (!text_line.isValid()) break;
    text_line.setLineWidth(width);
    text_line.setPosition(QPointF(0, i * row_height_));
  }
  s.layout.endLayout();
  segment_units_ += s.byte_of.size();
  return s;
}

size_t ReportView::ShortRows(size_t line) const {
  return static_cast<size_t>(std::max(1, SegmentAt(line, 0).layout.lineCount()));
}

size_t ReportView::ShortRowOf(Pos pos) const {
  const Segment& s = SegmentAt(pos.line, 0);
  const QTextLine text_line = s.layout.lineForTextPosition(s.UnitOf(pos.byte));
  return text_line.isValid() ? static_cast<size_t>(text_line.lineNumber()) : 0;
}

int ReportView::VisibleRows() const { return std::max(1, viewport()->height() / row_height_); }

// --- positions ----------------------------------------------------------------------------------

Pos ReportView::PosInRow(Row row, qreal x) const {
  if (row.line >= model_.LineCount()) return model_.End();
  const bool huge = rows_.Huge(row.line);
  const Segment& s = SegmentAt(row.line, huge ? row.row : 0);
  const QTextLine text_line = s.layout.lineAt(huge ? 0 : static_cast<int>(row.row));
  if (!text_line.isValid()) return {row.line, s.first_byte};
  // Far beyond the row means its end; text layout positions overflow long before 1e9.
  int unit = text_line.xToCursor(std::clamp(x - kMargin, qreal(-1e5), qreal(1e5)));
  // The end of a wrapped row is the start of the next one: stay in the row asked for.
  const int row_end = text_line.textStart() + text_line.textLength();
  if (unit >= row_end && row_end < s.layout.text().size() && row_end > text_line.textStart())
    unit = row_end - 1;
  size_t byte = s.ByteOf(unit);
  if (huge && byte >= s.end_byte && s.end_byte < model_.Line(row.line).size()) {
    byte = text::PreviousCharacter(model_.Line(row.line), s.end_byte);
  }
  return {row.line, byte};
}

Pos ReportView::PosAt(QPoint point) const {
  Row row = top_;
  for (int y = point.y(); y >= row_height_; y -= row_height_) {
    if (!rows_.Next(row)) return model_.End();
  }
  if (point.y() < 0) {
    for (int y = point.y(); y < 0; y += row_height_) {
      if (!rows_.Previous(row)) return {};
    }
  }
  return PosInRow(row, point.x());
}

qreal ReportView::XOf(Pos pos) const {
  const Row row = rows_.RowOf(pos);
  const bool huge = rows_.Huge(pos.line);
  const Segment& s = SegmentAt(pos.line, huge ? row.row : 0);
  const QTextLine text_line = s.layout.lineAt(huge ? 0 : static_cast<int>(row.row));
  return text_line.isValid() ? text_line.cursorToX(s.UnitOf(pos.byte)) + kMargin : kMargin;
}

int ReportView::YOf(Row row) const {
  if (row < top_) return -1;
  const size_t limit = static_cast<size_t>(VisibleRows()) + 1;
  const size_t rows = rows_.Distance(top_, row, limit);
  Row reached = rows_.Moved(top_, static_cast<long long>(rows));
  if (reached != row) return -1;
  return static_cast<int>(rows) * row_height_;
}

QRect ReportView::CharacterRect(Pos pos) const {
  if (pos.line >= model_.LineCount()) return {};
  const int y = YOf(rows_.RowOf(pos));
  if (y < 0) return {};
  return QRect(static_cast<int>(XOf(pos)), y, char_width_, row_height_);
}

QRect ReportView::CursorRect() const {
  QRect rect = CharacterRect(model_.Cursor());
  if (!rect.isNull()) rect.setWidth(1);
  return rect;
}

// --- scrolling ----------------------------------------------------------------------------------

void ReportView::SetTop(Row top) {
  top_ = rows_.ClampTop(top, static_cast<size_t>(VisibleRows()));
  SyncScrollBars();
  viewport()->update();
}

void ReportView::ScrollRows(long long delta) { SetTop(rows_.Moved(top_, delta)); }

void ReportView::ScrollTo(Pos pos) {
  Guarded([&] {
    const Row row = rows_.RowOf(pos);
    SetTop(rows_.TopShowing(top_, row, static_cast<size_t>(VisibleRows())));
  });
}

void ReportView::SyncScrollBars() {
  syncing_ = true;
  QScrollBar* bar = verticalScrollBar();
  auto clamp = [](long long v) { return static_cast<int>(std::min<long long>(v, INT32_MAX)); };
  const long long last = rows_.ValueOf(rows_.LastTop(static_cast<size_t>(VisibleRows())));
  bar->setRange(0, clamp(last));
  bar->setPageStep(VisibleRows());
  bar->setValue(clamp(std::min(rows_.ValueOf(top_), last)));
  syncing_ = false;
}

void ReportView::EnsureCursorVisible() {
  SetTop(rows_.TopShowing(top_, rows_.RowOf(model_.Cursor()), static_cast<size_t>(VisibleRows())));
}

void ReportView::wheelEvent(QWheelEvent* event) {
  Guarded([&] {
    // Touchpads send small parts of a notch: they add up.
    wheel_rest_ += event->angleDelta().y();
    const int steps = wheel_rest_ / 120;
    wheel_rest_ -= steps * 120;
    event->accept();
    if (steps == 0) return;
    if (event->modifiers() & Qt::ShiftModifier) {
      ScrollRows(-steps * static_cast<long long>(VisibleRows()));
    } else {
      ScrollRows(-steps * static_cast<long long>(QApplication::wheelScrollLines()));
    }
  });
}

// --- painting -----------------------------------------------------------------------------------

void ReportView::paintEvent(QPaintEvent*) {
  Guarded([&] {
    QPainter painter(viewport());
    const int height = viewport()->height();
    const auto [from, to] = model_.Selection();
    const Pos cursor = model_.Cursor();
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    painter.setPen(palette().color(QPalette::Text));
    const bool show_cursor = hasFocus();
    if (model_.LineCount() == 0) return;
    Row row = top_;
    int y = 0;
    while (y < height) {
      const bool huge = rows_.Huge(row.line);
      const Segment& s = SegmentAt(row.line, huge ? row.row : 0);
      const qreal segment_top = huge ? y : y - static_cast<qreal>(row.row) * row_height_;
      QList<QTextLayout::FormatRange> selections;
      if (from != to && from.line <= row.line && row.line <= to.line) {
        const size_t start = std::max(s.first_byte, row.line == from.line ? from.byte : 0);
        const size_t end = std::min(s.end_byte, row.line == to.line ? to.byte : s.end_byte);
        if (start < end) selections.append({s.UnitOf(start), s.UnitOf(end) - s.UnitOf(start), selected});
      }
      const size_t rows_here = huge ? 1 : static_cast<size_t>(s.layout.lineCount()) - row.row;
      const QRectF clip(0, y, viewport()->width(), static_cast<qreal>(rows_here) * row_height_);
      painter.save();
      painter.setClipRect(clip);
      s.layout.draw(&painter, QPointF(kMargin, segment_top), selections, clip);
      if (show_cursor && cursor.line == row.line && s.first_byte <= cursor.byte &&
          (cursor.byte < s.end_byte || s.end_byte == model_.Line(row.line).size())) {
        s.layout.drawCursor(&painter, QPointF(kMargin, segment_top), s.UnitOf(cursor.byte), 1);
      }
      painter.restore();
      y += static_cast<int>(rows_here) * row_height_;
      if (huge) {
        if (!rows_.Next(row)) break;
      } else {
        if (row.line + 1 >= model_.LineCount()) break;
        row = {row.line + 1, 0};
      }
    }
  });
}

void ReportView::resizeEvent(QResizeEvent* event) {
  Guarded([&] {
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
    SetTop(top_);
  });
}

void ReportView::changeEvent(QEvent* event) {
  Guarded([&] {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) Relayout();
  });
}

// --- selection and clipboard --------------------------------------------------------------------

void ReportView::OfferSelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (model_.HasSelection() && clipboard->supportsSelection()) {
    clipboard->setMimeData(new PrimarySelection(this), QClipboard::Selection);
  }
}

void ReportView::MoveCursor(Pos pos, bool extend) {
  model_.SetCursor(pos, extend);
  if (extend && !dragging_) OfferSelection();
  EnsureCursorVisible();
  viewport()->update();
  if (QAccessible::isActive()) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(this);
    if (accessible != nullptr && accessible->textInterface() != nullptr) {
      QAccessibleTextCursorEvent moved(this, accessible->textInterface()->cursorPosition());
      QAccessible::updateAccessibility(&moved);
    }
  }
}

void ReportView::Select(Pos anchor, Pos cursor) {
  Guarded([&] {
    model_.SetCursor(anchor, false);
    MoveCursor(cursor, true);
  });
}

void ReportView::SelectAll() {
  Guarded([&] {
    FinishIndexing();
    model_.SelectAll();
    OfferSelection();
    viewport()->update();
  });
}

QByteArray ReportView::SelectedUtf8() const {
  QByteArray out;
  model_.AppendSelected(out);
  return out;
}

QString ReportView::SelectedText() const { return QString::fromUtf8(SelectedUtf8()); }

void ReportView::Copy() {
  Guarded([&] {
    if (!model_.HasSelection()) return;
    // Handed over as UTF-8, the clipboard's own form here: no second, wider copy of a large
    // selection is made.
    auto* mime = new QMimeData;
    const QByteArray utf8 = SelectedUtf8();
    mime->setData("text/plain;charset=utf-8", utf8);
    mime->setData("text/plain", utf8);
    QGuiApplication::clipboard()->setMimeData(mime);
  });
}

void ReportView::Paste() {
  Guarded([&] {
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) InsertText(text);
  });
}

QString ReportView::Text() {
  FinishIndexing();
  return QString::fromStdString(model_.ShownLines(0, model_.LineCount()));
}

size_t ReportView::LineCount() {
  FinishIndexing();
  return model_.LineCount();
}

// --- editing ------------------------------------------------------------------------------------

void ReportView::Edited() {
  index_timer_->stop();
  ClearSegments();
  rows_.Refresh();
  goal_x_ = -1;
  SetTop(top_);
  EnsureCursorVisible();
  viewport()->update();
}

void ReportView::InsertText(const QString& typed) {
  Guarded([&] {
    const QByteArray utf8 = typed.toUtf8();
    model_.InsertText(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    Edited();
  });
}

// --- keyboard -----------------------------------------------------------------------------------

bool ReportView::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // Plain typing and the view's own keys are the view's, not some shortcut's.
    auto* key = static_cast<QKeyEvent*>(event);
    const auto mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste) ||
        key->matches(QKeySequence::Cut) || key->matches(QKeySequence::SelectAll) ||
        (mods == Qt::NoModifier && !key->text().isEmpty() && key->text().at(0).isPrint())) {
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void ReportView::keyPressEvent(QKeyEvent* event) {
  Guarded([&] {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (event->matches(QKeySequence::SelectAll)) return SelectAll();
    if (event->matches(QKeySequence::Copy)) return Copy();
    if (event->matches(QKeySequence::Paste)) return Paste();
    if (event->matches(QKeySequence::Cut)) {
      if (model_.HasSelection()) {
        Copy();
        model_.DeleteSelection();
        Edited();
      }
      return;
    }
    if (event->modifiers() & Qt::AltModifier) {
      event->ignore();
      return;
    }
    const qreal keep_x = goal_x_;
    goal_x_ = -1;
    auto vertical = [&](long long delta) {
      const qreal x = keep_x >= 0 ? keep_x : XOf(model_.Cursor());
      const Row from = rows_.RowOf(model_.Cursor());
      const Row row = rows_.Moved(from, delta);
      if (row == from) {
        MoveCursor(delta > 0 ? model_.End() : Pos{}, shift);
      } else {
        MoveCursor(PosInRow(row, x), shift);
      }
      goal_x_ = x;
    };
    switch (event->key()) {
      case Qt::Key_Left:
        return MoveCursor(model_.KeyLeft(shift), shift);
      case Qt::Key_Right:
        return MoveCursor(model_.KeyRight(shift), shift);
      case Qt::Key_Up:
        if (control) return ScrollRows(-1);
        return vertical(-1);
      case Qt::Key_Down:
        if (control) return ScrollRows(1);
        return vertical(1);
      case Qt::Key_PageUp:
        // A page turns the view and the cursor with it.
        ScrollRows(-VisibleRows());
        return vertical(-VisibleRows());
      case Qt::Key_PageDown:
        ScrollRows(VisibleRows());
        return vertical(VisibleRows());
      case Qt::Key_Home:
        if (control) return MoveCursor({}, shift);
        return MoveCursor(PosInRow(rows_.RowOf(model_.Cursor()), -1e9), shift);
      case Qt::Key_End:
        if (control) {
          FinishIndexing();
          return MoveCursor(model_.End(), shift);
        }
        return MoveCursor(PosInRow(rows_.RowOf(model_.Cursor()), 1e9), shift);
      case Qt::Key_Backspace:
        model_.Backspace();
        return Edited();
      case Qt::Key_Delete:
        model_.DeleteForward();
        return Edited();
      case Qt::Key_Return:
      case Qt::Key_Enter:
        return InsertText(QStringLiteral("\n"));
      default:
        break;
    }
    const QString text = event->text();
    if (!control && !text.isEmpty() && text.at(0).isPrint()) return InsertText(text);
    event->ignore();
  });
}

void ReportView::inputMethodEvent(QInputMethodEvent* event) {
  Guarded([&] {
    if (!event->commitString().isEmpty()) InsertText(event->commitString());
    event->accept();
  });
}

QVariant ReportView::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      return CursorRect();
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// --- mouse --------------------------------------------------------------------------------------

void ReportView::mousePressEvent(QMouseEvent* event) {
  Guarded([&] {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
      // The X11 way: the primary selection is pasted where the middle button is pressed.
      const QString text = clipboard->text(QClipboard::Selection);
      if (text.isEmpty()) return;
      MoveCursor(PosAt(event->position().toPoint()), false);
      InsertText(text);
      return;
    }
    if (event->button() != Qt::LeftButton) return;
    goal_x_ = -1;
    dragging_ = true;
    MoveCursor(PosAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
  });
}

void ReportView::mouseMoveEvent(QMouseEvent* event) {
  Guarded([&] {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint point = event->position().toPoint();
    MoveCursor(PosAt(point), true);
    // Held above or below the view, the selection keeps growing while the text scrolls.
    if (point.y() < 0 || point.y() >= viewport()->height()) {
      if (!drag_timer_.isActive()) drag_timer_.start(50, this);
    } else {
      drag_timer_.stop();
    }
  });
}

void ReportView::mouseReleaseEvent(QMouseEvent* event) {
  Guarded([&] {
    if (event->button() == Qt::LeftButton) {
      dragging_ = false;
      drag_timer_.stop();
      OfferSelection();
    }
  });
}

void ReportView::mouseDoubleClickEvent(QMouseEvent* event) {
  Guarded([&] {
    if (event->button() != Qt::LeftButton) return;
    const auto [start, end] = model_.WordAt(PosAt(event->position().toPoint()));
    model_.SetCursor(start, false);
    MoveCursor(end, true);
  });
}

void ReportView::timerEvent(QTimerEvent* event) {
  Guarded([&] {
    if (event->timerId() != drag_timer_.timerId()) return QAbstractScrollArea::timerEvent(event);
    const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
    ScrollRows(point.y() < 0 ? -1 : 1);
    model_.SetCursor(PosAt(point), true);
    viewport()->update();
  });
}

void ReportView::contextMenuEvent(QContextMenuEvent* event) {
  Guarded([&] {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), this, &ReportView::Copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(model_.HasSelection());
    QAction* paste = menu.addAction(tr("&Paste"), this, &ReportView::Paste);
    paste->setShortcut(QKeySequence::Paste);
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    paste->setEnabled(clipboard != nullptr && clipboard->hasText());
    menu.addSeparator();
    QAction* all = menu.addAction(tr("Select &All"), this, &ReportView::SelectAll);
    all->setShortcut(QKeySequence::SelectAll);
    // Actions the window gives the view (QWidget::addAction) follow its own.
    if (!actions().isEmpty()) {
      menu.addSeparator();
      menu.addActions(actions());
    }
    menu.exec(event->globalPos());
  });
}

void ReportView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void ReportView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}
