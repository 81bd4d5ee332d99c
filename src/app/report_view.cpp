#include "app/report_view.h"

#include <algorithm>
#include <cctype>
#include <cstring>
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
#include "app/shown_text.h"
#include "text/utf8_sequence.h"

namespace {

// Laying out a paragraph without break opportunities costs time growing faster than its
// length (here 11 ms at 16 KiB, 130 ms at 64 KiB); longer lines wrap at a fixed number of
// bytes instead, each row laid out alone, so no line can hold up a paint.
constexpr size_t kHugeLine = size_t{16} << 10;
// Lines are found in steps of this many bytes between events once the first screen is shown.
constexpr size_t kIndexStep = size_t{32} << 20;
constexpr size_t kFirstIndexStep = size_t{1} << 20;
constexpr int kMargin = 4;
// Laid-out pieces kept for painting again: a few screens' worth, bounded by count and by the
// characters they hold (a layout takes tens of bytes a character).
constexpr size_t kMaxSegments = 512;
constexpr size_t kMaxSegmentUnits = size_t{1} << 20;

// Nothing may leave through Qt's event dispatch. Out of memory, what was asked is left undone
// and the view stays as it was.
template <typename Action>
void Guarded(Action&& action) noexcept {
  try {
    action();
  } catch (...) {
  }
}

}  // namespace

// The X11 primary selection, rendered only when another program asks for it: a selection of
// a GiB costs nothing until pasted somewhere.
class ReportView::PrimarySelection : public QMimeData {
 public:
  explicit PrimarySelection(ReportView* view) : view_(view) {}
  QStringList formats() const override {
    if (view_.isNull() || !view_->HasSelection()) return {};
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

ReportView::ReportView(QWidget* parent) : QAbstractScrollArea(parent) {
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
    Guarded([&] { SetTop(value >= verticalScrollBar()->maximum() ? LastTop() : RowOfValue(value)); });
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
  lines_.Reset(bytes, kHugeLine);
  owner_ = std::move(owner);
  lines_.IndexSome(kFirstIndexStep);
  cursor_ = anchor_ = {};
  top_ = {};
  goal_x_ = -1;
  Relayout();
  if (!lines_.Complete()) index_timer_->start();
}

void ReportView::IndexStep() {
  bool done = true;  // also when indexing failed: the lines found so far are what there is
  Guarded([&] {
    done = lines_.IndexSome(kIndexStep);
    FindHugeLines();
    SyncScrollBars();
    viewport()->update();
  });
  if (done) index_timer_->stop();
}

void ReportView::FinishIndexing() {
  if (lines_.Complete()) return;
  while (!lines_.IndexSome(size_t{1} << 30)) {
  }
  index_timer_->stop();
  FindHugeLines();
  SyncScrollBars();
}

void ReportView::Relayout() {
  const QFontMetrics metrics(font());
  row_height_ = std::max(1, metrics.lineSpacing());
  char_width_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('x')));
  ClearSegments();
  FindHugeLines();
  if (top_.line < lines_.LineCount()) top_.row = std::min(top_.row, RowCount(top_.line) - 1);
  SyncScrollBars();
  viewport()->update();
}

void ReportView::ClearSegments() const {
  segments_.clear();
  segment_units_ = 0;
}

// --- layout -------------------------------------------------------------------------------------

bool ReportView::Huge(size_t line) const { return lines_.Line(line).size() > kHugeLine; }

size_t ReportView::RowBytes() const {
  const int width = viewport()->width() - 2 * kMargin;
  // At least one character of the longest UTF-8 form, so rows always move on.
  return std::max<size_t>(4, static_cast<size_t>(std::max(0, width / char_width_)));
}

size_t ReportView::RowStart(std::string_view bytes, size_t row) const {
  size_t pos = row * RowBytes();
  if (pos >= bytes.size()) return bytes.size();
  // Back to the start of the character, which the UTF-8 form shows within three bytes.
  for (int back = 0; back < 3 && pos > 0 && (static_cast<unsigned char>(bytes[pos]) & 0xC0) == 0x80; ++back)
    --pos;
  return pos;
}

ReportView::Segment& ReportView::SegmentAt(size_t line, size_t segment) const {
  const std::pair key{line, segment};
  if (auto found = segments_.find(key); found != segments_.end()) return *found->second;
  if (segments_.size() >= kMaxSegments || segment_units_ >= kMaxSegmentUnits) ClearSegments();
  auto& slot = segments_[key];
  slot = std::make_unique<Segment>();
  Segment& s = *slot;
  const std::string_view bytes = lines_.Line(line);
  const bool huge = bytes.size() > kHugeLine;
  s.first_byte = huge ? RowStart(bytes, segment) : 0;
  s.end_byte = huge ? RowStart(bytes, segment + 1) : bytes.size();
  ShownText shown = DecodeShown(bytes.substr(s.first_byte, s.end_byte - s.first_byte));
  s.byte_of = std::move(shown.byte_of);
  QTextOption option;
  option.setWrapMode(huge ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTextDirection(Qt::LayoutDirectionAuto);
  s.layout.setText(shown.text);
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

size_t ReportView::RowCount(size_t line) const {
  const std::string_view bytes = lines_.Line(line);
  if (bytes.size() > kHugeLine) return (bytes.size() + RowBytes() - 1) / RowBytes();
  return static_cast<size_t>(std::max(1, SegmentAt(line, 0).layout.lineCount()));
}

bool ReportView::NextRow(Row& row) const {
  if (row.row + 1 < RowCount(row.line)) {
    ++row.row;
    return true;
  }
  if (row.line + 1 >= lines_.LineCount()) return false;
  row = {row.line + 1, 0};
  return true;
}

bool ReportView::PreviousRow(Row& row) const {
  if (row.row > 0) {
    --row.row;
    return true;
  }
  if (row.line == 0) return false;
  row.line -= 1;
  row.row = RowCount(row.line) - 1;
  return true;
}

ReportView::Row ReportView::RowOf(Pos pos) const {
  const std::string_view bytes = lines_.Line(pos.line);
  if (bytes.size() > kHugeLine) {
    const size_t rows = RowCount(pos.line);
    size_t row = std::min(pos.byte / RowBytes(), rows - 1);
    while (row > 0 && RowStart(bytes, row) > pos.byte) --row;
    while (row + 1 < rows && RowStart(bytes, row + 1) <= pos.byte) ++row;
    return {pos.line, row};
  }
  const Segment& s = SegmentAt(pos.line, 0);
  const QTextLine text_line = s.layout.lineForTextPosition(s.UnitOf(pos.byte));
  return {pos.line, text_line.isValid() ? static_cast<size_t>(text_line.lineNumber()) : 0};
}

int ReportView::VisibleRows() const { return std::max(1, viewport()->height() / row_height_); }

ReportView::Row ReportView::LastTop() const {
  const size_t count = lines_.LineCount();
  if (count == 0) return {};
  Row row{count - 1, RowCount(count - 1) - 1};
  for (int i = 1; i < VisibleRows() && PreviousRow(row); ++i) {
  }
  return row;
}

ReportView::Pos ReportView::End() const {
  const size_t count = lines_.LineCount();
  if (count == 0) return {};
  return {count - 1, lines_.Line(count - 1).size()};
}

// --- positions ----------------------------------------------------------------------------------

ReportView::Pos ReportView::PosInRow(Row row, qreal x) const {
  if (row.line >= lines_.LineCount()) return End();
  const bool huge = Huge(row.line);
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
  if (huge && byte >= s.end_byte && s.end_byte < lines_.Line(row.line).size()) {
    byte = text::PreviousCharacter(lines_.Line(row.line), s.end_byte);
  }
  return {row.line, byte};
}

ReportView::Pos ReportView::PosAt(QPoint point) const {
  Row row = top_;
  for (int y = point.y(); y >= row_height_; y -= row_height_) {
    if (!NextRow(row)) return End();
  }
  if (point.y() < 0) {
    for (int y = point.y(); y < 0; y += row_height_) {
      if (!PreviousRow(row)) return {};
    }
  }
  return PosInRow(row, point.x());
}

qreal ReportView::XOf(Pos pos) const {
  const Row row = RowOf(pos);
  const bool huge = Huge(pos.line);
  const Segment& s = SegmentAt(pos.line, huge ? row.row : 0);
  const QTextLine text_line = s.layout.lineAt(huge ? 0 : static_cast<int>(row.row));
  return text_line.isValid() ? text_line.cursorToX(s.UnitOf(pos.byte)) + kMargin : kMargin;
}

QRect ReportView::CursorRect() const {
  const Row cursor_row = RowOf(cursor_);
  Row row = top_;
  int y = 0;
  while (row < cursor_row && y < viewport()->height() && NextRow(row)) y += row_height_;
  if (row != cursor_row) return {};
  return QRect(static_cast<int>(XOf(cursor_)), y, 1, row_height_);
}

// --- scrolling ----------------------------------------------------------------------------------

void ReportView::SetTop(Row top) {
  if (lines_.LineCount() == 0) top = {};
  const Row last = LastTop();
  if (last < top) top = last;
  if (top.line < lines_.LineCount()) top.row = std::min(top.row, RowCount(top.line) - 1);
  top_ = top;
  SyncScrollBars();
  viewport()->update();
}

void ReportView::ScrollRows(long long delta) {
  Row row = top_;
  for (; delta > 0 && NextRow(row); --delta) {
  }
  for (; delta < 0 && PreviousRow(row); ++delta) {
  }
  SetTop(row);
}

void ReportView::FindHugeLines() {
  huge_.clear();
  long long extra = 0;
  for (const text::LineIndex::LongLine& line : lines_.LongLines()) {
    if (line.line >= lines_.LineCount()) break;
    const size_t rows = (line.length + RowBytes() - 1) / RowBytes();
    huge_.push_back({line.line, rows, extra});
    extra += static_cast<long long>(rows) - 1;
  }
}

long long ReportView::ValueOf(Row row) const {
  auto after = std::upper_bound(huge_.begin(), huge_.end(), row.line,
                                [](size_t line, const HugeLine& h) { return line < h.line; });
  if (after == huge_.begin()) return static_cast<long long>(row.line);
  const HugeLine& h = *(after - 1);
  const long long start = static_cast<long long>(h.line) + h.extra_before;
  if (h.line == row.line) return start + static_cast<long long>(row.row);
  return static_cast<long long>(row.line) + h.extra_before + static_cast<long long>(h.rows) - 1;
}

ReportView::Row ReportView::RowOfValue(long long value) const {
  auto after = std::upper_bound(huge_.begin(), huge_.end(), value, [](long long v, const HugeLine& h) {
    return v < static_cast<long long>(h.line) + h.extra_before;
  });
  if (after == huge_.begin()) return {static_cast<size_t>(value), 0};
  const HugeLine& h = *(after - 1);
  const long long start = static_cast<long long>(h.line) + h.extra_before;
  if (value < start + static_cast<long long>(h.rows)) return {h.line, static_cast<size_t>(value - start)};
  return {static_cast<size_t>(value - h.extra_before - static_cast<long long>(h.rows) + 1), 0};
}

void ReportView::SyncScrollBars() {
  syncing_ = true;
  QScrollBar* bar = verticalScrollBar();
  auto clamp = [](long long v) { return static_cast<int>(std::min<long long>(v, INT32_MAX)); };
  const long long last = ValueOf(LastTop());
  bar->setRange(0, clamp(last));
  bar->setPageStep(VisibleRows());
  bar->setValue(clamp(std::min(ValueOf(top_), last)));
  syncing_ = false;
}

void ReportView::EnsureCursorVisible() {
  const Row cursor_row = RowOf(cursor_);
  if (cursor_row < top_) {
    SetTop(cursor_row);
    return;
  }
  Row row = top_;
  for (int i = 1; i < VisibleRows(); ++i) {
    if (row == cursor_row || !NextRow(row)) return;
  }
  if (!(row < cursor_row)) return;
  Row top = cursor_row;
  for (int i = 1; i < VisibleRows() && PreviousRow(top); ++i) {
  }
  SetTop(top);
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
    const auto [from, to] = Selection();
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    painter.setPen(palette().color(QPalette::Text));
    const bool show_cursor = hasFocus();
    if (lines_.LineCount() == 0) return;
    Row row = top_;
    int y = 0;
    while (y < height) {
      const bool huge = Huge(row.line);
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
      if (show_cursor && cursor_.line == row.line && s.first_byte <= cursor_.byte &&
          (cursor_.byte < s.end_byte || s.end_byte == lines_.Line(row.line).size())) {
        s.layout.drawCursor(&painter, QPointF(kMargin, segment_top), s.UnitOf(cursor_.byte), 1);
      }
      painter.restore();
      y += static_cast<int>(rows_here) * row_height_;
      if (huge) {
        if (!NextRow(row)) break;
      } else {
        if (row.line + 1 >= lines_.LineCount()) break;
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

std::pair<ReportView::Pos, ReportView::Pos> ReportView::Selection() const {
  return anchor_ < cursor_ ? std::pair{anchor_, cursor_} : std::pair{cursor_, anchor_};
}

void ReportView::OfferSelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (HasSelection() && clipboard->supportsSelection()) {
    clipboard->setMimeData(new PrimarySelection(this), QClipboard::Selection);
  }
}

void ReportView::MoveCursor(Pos pos, bool extend) {
  cursor_ = pos;
  if (!extend) anchor_ = pos;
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

void ReportView::SelectAll() {
  Guarded([&] {
    FinishIndexing();
    anchor_ = {};
    cursor_ = End();
    OfferSelection();
    viewport()->update();
  });
}

QByteArray ReportView::SelectedUtf8() {
  const auto [from, to] = Selection();
  QByteArray out;
  if (from == to) return out;
  // Unedited, the selection is one run of the report's bytes: room for it all up front.
  if (!lines_.Edited()) {
    const char* start = lines_.Line(from.line).data() + from.byte;
    const char* end = lines_.Line(to.line).data() + to.byte;
    out.reserve(static_cast<qsizetype>(end - start));
  }
  for (size_t line = from.line; line <= to.line; ++line) {
    std::string_view bytes = lines_.Line(line);
    const size_t start = line == from.line ? from.byte : 0;
    const size_t end = line == to.line ? to.byte : bytes.size();
    AppendShownUtf8(bytes.substr(start, end - start), out);
    if (line != to.line) out.append('\n');
  }
  return out;
}

QString ReportView::SelectedText() { return QString::fromUtf8(SelectedUtf8()); }

void ReportView::Copy() {
  Guarded([&] {
    if (!HasSelection()) return;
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
  QByteArray out;
  const size_t count = lines_.LineCount();
  for (size_t line = 0; line < count; ++line) {
    AppendShownUtf8(lines_.Line(line), out);
    if (line + 1 < count) out.append('\n');
  }
  return QString::fromUtf8(out);
}

size_t ReportView::LineCount() {
  FinishIndexing();
  return lines_.LineCount();
}

// --- editing ------------------------------------------------------------------------------------

void ReportView::Edited() {
  ClearSegments();
  FindHugeLines();
  goal_x_ = -1;
  SetTop(top_);
  EnsureCursorVisible();
  viewport()->update();
}

void ReportView::DeleteRange(Pos from, Pos to) {
  if (from == to) return;
  std::string joined(lines_.Line(from.line).substr(0, from.byte));
  joined += lines_.Line(to.line).substr(to.byte);
  lines_.Replace(from.line, to.line - from.line + 1, {std::move(joined)});
  cursor_ = anchor_ = from;
}

void ReportView::DeleteSelection() {
  const auto [from, to] = Selection();
  DeleteRange(from, to);
}

void ReportView::InsertText(const QString& typed) {
  Guarded([&] {
    FinishIndexing();
    DeleteSelection();
    QByteArray utf8 = typed.toUtf8();
    utf8.replace("\r\n", "\n");
    utf8.replace('\r', '\n');
    const std::string_view line = lines_.Line(cursor_.line);
    const std::string tail(line.substr(cursor_.byte));
    std::vector<std::string> parts;
    std::string current(line.substr(0, cursor_.byte));
    for (char c : utf8) {
      if (c == '\n') {
        parts.push_back(std::move(current));
        current.clear();
      } else {
        current += c;
      }
    }
    const Pos after{cursor_.line + parts.size(), current.size()};
    current += tail;
    parts.push_back(std::move(current));
    lines_.Replace(cursor_.line, 1, std::move(parts));
    cursor_ = anchor_ = after;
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
      if (HasSelection()) {
        Copy();
        FinishIndexing();
        DeleteSelection();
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
    auto vertical = [&](long long rows) {
      const qreal x = keep_x >= 0 ? keep_x : XOf(cursor_);
      Row row = RowOf(cursor_);
      bool moved = false;
      for (; rows > 0 && NextRow(row); --rows) moved = true;
      for (; rows < 0 && PreviousRow(row); ++rows) moved = true;
      if (!moved) {
        MoveCursor(rows > 0 ? End() : Pos{}, shift);
      } else {
        MoveCursor(PosInRow(row, x), shift);
      }
      goal_x_ = x;
    };
    const std::string_view line = lines_.Line(cursor_.line);
    switch (event->key()) {
      case Qt::Key_Left:
        if (!shift && HasSelection()) return MoveCursor(Selection().first, false);
        if (cursor_.byte > 0)
          return MoveCursor({cursor_.line, text::PreviousCharacter(line, cursor_.byte)}, shift);
        if (cursor_.line > 0)
          return MoveCursor({cursor_.line - 1, lines_.Line(cursor_.line - 1).size()}, shift);
        return MoveCursor(cursor_, shift);
      case Qt::Key_Right:
        if (!shift && HasSelection()) return MoveCursor(Selection().second, false);
        if (cursor_.byte < line.size())
          return MoveCursor({cursor_.line, text::NextCharacter(line, cursor_.byte)}, shift);
        if (cursor_.line + 1 < lines_.LineCount()) return MoveCursor({cursor_.line + 1, 0}, shift);
        return MoveCursor(cursor_, shift);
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
        return MoveCursor(PosInRow(RowOf(cursor_), -1e9), shift);
      case Qt::Key_End:
        if (control) {
          FinishIndexing();
          return MoveCursor(End(), shift);
        }
        return MoveCursor(PosInRow(RowOf(cursor_), 1e9), shift);
      case Qt::Key_Backspace:
        FinishIndexing();
        if (!HasSelection()) {
          if (cursor_.byte > 0) {
            anchor_ = {cursor_.line, text::PreviousCharacter(line, cursor_.byte)};
          } else if (cursor_.line > 0) {
            anchor_ = {cursor_.line - 1, lines_.Line(cursor_.line - 1).size()};
          }
        }
        DeleteSelection();
        return Edited();
      case Qt::Key_Delete:
        FinishIndexing();
        if (!HasSelection()) {
          if (cursor_.byte < line.size()) {
            anchor_ = {cursor_.line, text::NextCharacter(line, cursor_.byte)};
          } else if (cursor_.line + 1 < lines_.LineCount()) {
            anchor_ = {cursor_.line + 1, 0};
          }
        }
        DeleteSelection();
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
    // A word: the run of letters and digits around the click, by characters as shown.
    const Pos at = PosAt(event->position().toPoint());
    const std::string_view line = lines_.Line(at.line);
    auto word_byte = [&](size_t pos) {
      const unsigned char c = static_cast<unsigned char>(line[pos]);
      return c >= 0x80 || std::isalnum(c) || c == '_';
    };
    size_t start = at.byte;
    size_t end = at.byte;
    while (start > 0 && at.byte - start < 4096 && word_byte(start - 1)) --start;
    while (end < line.size() && end - at.byte < 4096 && word_byte(end)) ++end;
    start = start > 0 ? text::NextCharacter(line, text::PreviousCharacter(line, start)) : 0;
    if (start > at.byte) start = at.byte;
    anchor_ = {at.line, start};
    MoveCursor({at.line, end < line.size() ? end : line.size()}, true);
  });
}

void ReportView::timerEvent(QTimerEvent* event) {
  Guarded([&] {
    if (event->timerId() != drag_timer_.timerId()) return QAbstractScrollArea::timerEvent(event);
    const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
    ScrollRows(point.y() < 0 ? -1 : 1);
    cursor_ = PosAt(point);
    viewport()->update();
  });
}

void ReportView::contextMenuEvent(QContextMenuEvent* event) {
  Guarded([&] {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), this, &ReportView::Copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(HasSelection());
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
