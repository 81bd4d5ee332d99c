/*
 * Shows a report in a Qt scroll area and leaves the decisions to a view::ReportController. Calls
 * run both ways: Qt's events enter through the widget's handlers, mostly inside Guarded, and
 * become controller calls, while the controller reaches back through Host to lay out text,
 * repaint, set the scroll bar, run timers and use the clipboard. Painting asks the controller for
 * its pieces and draws the layouts Host made for them. The controller works from metrics it is
 * handed, so Relayout has to follow a new report, size or font. The syncing_ flag keeps the scroll
 * bar's own updates from coming back as scrolling.
 */
#include "app/report_view.h"

#include <algorithm>
#include <new>
#include <string>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "app/copy_as_command.h"
#include "app/journal_window.h"
#include "app/report_view_accessible.h"
#include "platform/file_io.h"

using view::Key;
using view::Pos;

namespace {

// Nothing may leave through Qt's event dispatch. Out of memory, what was asked is left undone
// and the view stays as it was; any other exception is a fault and ends the program loudly.
template <typename Action>
void Guarded(Action&& action) noexcept {
  // std::bad_alloc ends here; noexcept turns whatever else is thrown into std::terminate. The
  // action's result is dropped, so a return inside a handler's lambda leaves the lambda only.
  try {
    action();
  } catch (const std::bad_alloc&) {
  }
}

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// A segment as Qt lays it out: one paragraph, wrapped at the view's width or not at all.
struct QtSegment : view::SegmentLayout {
  QTextLayout layout;

  // Never 0: a layout without lines still counts as one row, so an empty line of the report takes
  // up space like the others.
  size_t Rows() const override { return static_cast<size_t>(std::max(1, layout.lineCount())); }
  // Units are UTF-16 code units, as QTextLayout counts them. A unit that lies in no line gives row
  // 0, and the methods below answer 0 in the same way for a row that does not exist.
  size_t RowOfUnit(int unit) const override {
    const QTextLine line = layout.lineForTextPosition(unit);
    return line.isValid() ? static_cast<size_t>(line.lineNumber()) : 0;
  }
  int RowStart(size_t row) const override {
    const QTextLine line = layout.lineAt(static_cast<int>(row));
    return line.isValid() ? line.textStart() : 0;
  }
  // One past the row's last unit: a row that starts at 10 and holds 5 units ends at 15, where the
  // next row starts.
  int RowEnd(size_t row) const override {
    const QTextLine line = layout.lineAt(static_cast<int>(row));
    return line.isValid() ? line.textStart() + line.textLength() : 0;
  }
  double XOfUnit(size_t row, int unit) const override {
    const QTextLine line = layout.lineAt(static_cast<int>(row));
    return line.isValid() ? line.cursorToX(unit) : 0;
  }
  int UnitAt(size_t row, double x) const override {
    const QTextLine line = layout.lineAt(static_cast<int>(row));
    return line.isValid() ? line.xToCursor(x) : 0;
  }
};

}  // namespace

// What the controller asks of the widget, done with Qt.
class ReportView::Host : public view::ViewHost {
 public:
  explicit Host(ReportView* view) : view_(view) {}

  std::unique_ptr<view::SegmentLayout> LayOut(std::u16string text, bool wrap, int width) override {
    auto s = std::make_unique<QtSegment>();
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTextDirection(Qt::LayoutDirectionAuto);
    // QChar and char16_t are both 16 bits wide, which the cast relies on. This QString constructor
    // copies the units, so the layout does not depend on text once the function has returned.
    s->layout.setText(QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())));
    s->layout.setFont(view_->font());
    s->layout.setTextOption(option);
    s->layout.setCacheEnabled(true);
    const int row_height = view_->controller_.RowHeight();
    s->layout.beginLayout();
    // createLine gives an invalid line when the text is used up, which ends the loop. Rows are set
    // at multiples of the controller's row height rather than of each line's own height: at 18
    // pixels row 3 lies at y 54. paintEvent counts on this spacing to find a row.
    for (int i = 0;; ++i) {
      QTextLine line = s->layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      line.setPosition(QPointF(0, i * row_height));
    }
    s->layout.endLayout();
    return s;
  }
  void Repaint() override { view_->viewport()->update(); }
  void SetScrollBar(long long last, long long value, int page) override {
    // QScrollBar counts in int. A last of 3,000,000,000 is cut to 2,147,483,647 instead of
    // wrapping to a negative range.
    auto clamp = [](long long v) { return static_cast<int>(std::min<long long>(v, INT32_MAX)); };
    QScrollBar* bar = view_->verticalScrollBar();
    // setRange and setValue can both emit valueChanged, and setRange may move the value by itself
    // to fit the new range. The flag covers all three calls, so the slot does not take them for
    // the user's scrolling.
    view_->syncing_ = true;
    bar->setRange(0, clamp(last));
    bar->setPageStep(page);
    bar->setValue(clamp(value));
    view_->syncing_ = false;
  }
  void Indexing(bool on) override {
    if (on) {
      view_->index_timer_->start();
    } else {
      view_->index_timer_->stop();
    }
    // While lines are still being found the view works on: the busy arrow says so.
    view_->viewport()->setCursor(on ? Qt::BusyCursor : Qt::IBeamCursor);
  }
  void DragTimer(bool on) override {
    if (!on) {
      // A running timer is left alone. Starting it again would put off the next tick, and calls
      // closer together than 50 ms would keep it from ever firing.
      view_->drag_timer_.stop();
    } else if (!view_->drag_timer_.isActive()) {
      view_->drag_timer_.start(50, view_);
    }
  }
  void CopySelection() override {
    // Handed over as UTF-8, the clipboard's own form here: no second, wider copy of a large
    // selection is made.
    auto* mime = new QMimeData;
    // Both formats share this one buffer, since QByteArray copies are implicitly shared. The
    // clipboard takes ownership of mime.
    const QByteArray utf8 = view_->SelectedUtf8();
    mime->setData("text/plain;charset=utf-8", utf8);
    mime->setData("text/plain", utf8);
    QGuiApplication::clipboard()->setMimeData(mime);
  }
  std::string ClipboardText() override { return Utf8(QGuiApplication::clipboard()->text()); }
  bool ClipboardHasText() override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
  }
  void OfferSelection() override;
  void CursorMoved() override {
    // Asked first so that without assistive technology no accessible interface is made or looked
    // up each time the cursor moves.
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view_);
    if (accessible != nullptr && accessible->textInterface() != nullptr) {
      QAccessibleTextCursorEvent moved(view_, accessible->textInterface()->cursorPosition());
      QAccessible::updateAccessibility(&moved);
    }
  }
  void TextEdited() override {}
  // The window's action, given to the view with AddCopyAsCommand: its menu entry and its
  // shortcut are one action.
  bool CommandOffered() const override { return CommandAction() != nullptr; }
  void CopyCommand() override {
    if (QAction* action = CommandAction()) action->trigger();
  }
  // Looked up by object name at each call, so an action added to the view or taken from it later
  // is noticed without further bookkeeping. Null when the view has none.
  QAction* CommandAction() const {
    for (QAction* action : view_->actions()) {
      if (action->objectName() == QLatin1String(kCopyAsCommandAction)) return action;
    }
    return nullptr;
  }
  void ShowFind(bool open) override {
    QLineEdit* field = view_->find_field_;
    // Escape is taken from the window only while the field is open; otherwise the key stays free
    // for whatever else handles it.
    view_->escape_->setEnabled(open);
    if (!open) {
      // Read before hide(), because hiding the bar takes the focus from the field. The view gets
      // the focus back only if the field had it, so closing the bar does not pull it away from
      // another widget.
      const bool had_focus = field->hasFocus();
      view_->find_bar_->hide();
      view_->PlaceFindBar();
      if (had_focus) view_->setFocus(Qt::ShortcutFocusReason);
      return;
    }
    const QString text = QString::fromStdString(view_->controller_.FindText());
    // setText emits textChanged but not textEdited, so filling the field here does not come back
    // to the controller as a new search text.
    if (field->text() != text) field->setText(text);
    view_->find_bar_->show();
    // Comes after show(), since PlaceFindBar goes by the bar's visibility; after hide() above, the
    // same call gives the height back to the text.
    view_->PlaceFindBar();
    field->selectAll();
    field->setFocus(Qt::ShortcutFocusReason);
  }
  void FindEnded(bool found) override {
    // Tinted while nothing is found, as browsers do; no message.
    QPalette palette = view_->find_bar_->palette();
    // The palette starts from the bar's each time, not from the field's, so a search that finds
    // something also removes the tint of an earlier one.
    if (!found) palette.setColor(QPalette::Base, QColor(0xff, 0xd0, 0xd0));
    view_->find_field_->setPalette(palette);
  }
  void SaveAs() override { view_->SaveAs(); }

 private:
  ReportView* view_;
};

// The X11 primary selection, rendered only when another program asks for it: a selection of
// a GiB costs nothing until pasted somewhere.
class ReportView::PrimarySelection : public QMimeData {
 public:
  // Keeps only the view, not the text: what is pasted is the selection at the time of asking, not
  // at the time it was offered.
  explicit PrimarySelection(ReportView* view) : view_(view) {}
  QStringList formats() const override {
    // The clipboard owns this object and may hold it longer than the view lives, hence the
    // QPointer. With the view gone or the selection empty no format is offered.
    if (view_.isNull() || !view_->Model().HasSelection()) return {};
    return {QStringLiteral("text/plain"), QStringLiteral("text/plain;charset=utf-8")};
  }
  bool hasFormat(const QString& format) const override { return formats().contains(format); }

 protected:
  QVariant retrieveData(const QString& format, QMetaType) const override {
    // Also the null check for view_: without a view formats() is empty and hasFormat is false. If
    // memory runs out below, data stays an invalid QVariant and the program asking gets nothing.
    if (!hasFormat(format)) return {};
    QVariant data;
    Guarded([&] { data = view_->SelectedUtf8(); });
    return data;
  }

 private:
  QPointer<ReportView> view_;
};

// Defined after PrimarySelection because it has to construct one. An empty selection puts up
// nothing new; a PrimarySelection offered earlier reads the model afresh and so stops listing
// formats by itself.
void ReportView::Host::OfferSelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (view_->Model().HasSelection() && clipboard->supportsSelection()) {
    clipboard->setMimeData(new PrimarySelection(view_), QClipboard::Selection);
  }
}

ReportView::ReportView(QWidget* parent)
    : QAbstractScrollArea(parent), host_(std::make_unique<Host>(this)), controller_(*host_) {
  // host_ is declared ahead of controller_ in the class, so it exists when the controller is given
  // a reference to it and is destroyed after the controller.
  setFocusPolicy(Qt::StrongFocus);
  // Without this attribute Qt sends the widget no input method events, and inputMethodEvent would
  // not be reached.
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
  // With interval 0 the timer fires each time the event loop has worked through what was waiting,
  // so input and painting get their turn between two IndexStep calls.
  index_timer_->setInterval(0);
  connect(index_timer_, &QTimer::timeout, this, [this] { Guarded([&] { controller_.IndexStep(); }); });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (syncing_) return;
    // The second argument says whether the bar stands at its end. The number alone cannot tell
    // that once SetScrollBar has cut the range to INT32_MAX.
    Guarded([&] { controller_.ScrolledTo(value, value >= verticalScrollBar()->maximum()); });
  });
  // The view's window-wide keys: also while Exit has the focus, as it has at start.
  auto shortcut = [this](QKeySequence keys, Key key, bool shift) {
    auto* made = new QShortcut(keys, this, nullptr, nullptr, Qt::WindowShortcut);
    connect(made, &QShortcut::activated, this, [this, key, shift] { Guarded([&] { controller_.Press(key, shift, false); }); });
    return made;
  };
  shortcut(QKeySequence::Find, Key::kFind, false);
  shortcut(QKeySequence(Qt::Key_F3), Key::kFindNext, false);
  shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), Key::kFindNext, true);
  shortcut(QKeySequence::Save, Key::kSave, false);
  escape_ = shortcut(QKeySequence(Qt::Key_Escape), Key::kEscape, false);
  escape_->setEnabled(false);
  MakeFindBar();
  // Comes last: setting a report can call back into Host, which uses the index timer, the find bar
  // and escape_. The empty report also gives the controller its first metrics.
  SetReport(std::string_view());
}

// A bar along the view's bottom, inside its frame: the field, the next and previous match, and
// a close button. Typing finds as it goes; Enter finds the next match, Shift+Enter the previous.
void ReportView::MakeFindBar() {
  find_bar_ = new QWidget(this);
  find_bar_->setObjectName("FindBar");
  find_bar_->setAutoFillBackground(true);
  find_bar_->setBackgroundRole(QPalette::Window);
  auto* layout = new QHBoxLayout(find_bar_);
  layout->setContentsMargins(4, 2, 2, 2);
  layout->setSpacing(4);
  auto* label = new QLabel(tr("Find:"), find_bar_);
  find_field_ = new QLineEdit(find_bar_);
  find_field_->setObjectName("FindField");
  find_field_->setClearButtonEnabled(false);
  label->setBuddy(find_field_);
  auto button = [this, layout](const QString& text, const QString& tip, const char* name) {
    auto* made = new QToolButton(find_bar_);
    made->setObjectName(name);
    made->setText(text);
    made->setToolTip(tip);
    made->setAutoRaise(true);
    // Clicking a button leaves the focus in the field, so typing can go on between two matches.
    made->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(made);
    return made;
  };
  layout->addWidget(label);
  layout->addWidget(find_field_, 1);
  QToolButton* previous = button(tr("Previous"), tr("Previous match (Shift+F3)"), "FindPrevious");
  QToolButton* next = button(tr("Next"), tr("Next match (F3)"), "FindNext");
  QToolButton* close = button(QString(QChar(0x2715)), tr("Close (Esc)"), "FindClose");
  // textEdited reports the user's changes only, not setText, so ShowFind can fill the field
  // without starting a search.
  connect(find_field_, &QLineEdit::textEdited, this, [this](const QString& text) {
    Guarded([&] {
      // An emptied field loses its tint at once, without waiting for a search to end.
      if (text.isEmpty()) find_field_->setPalette(find_bar_->palette());
      controller_.SetFindText(Utf8(text));
    });
  });
  // Keys the field leaves (Enter among them) end at the bar: none reaches the view as typing.
  find_bar_->installEventFilter(this);
  connect(previous, &QToolButton::clicked, this, [this] { Guarded([&] { controller_.FindNext(true); }); });
  connect(next, &QToolButton::clicked, this, [this] { Guarded([&] { controller_.FindNext(false); }); });
  connect(close, &QToolButton::clicked, this, [this] { Guarded([&] { controller_.CloseFind(); }); });
  find_bar_->hide();
}

bool ReportView::eventFilter(QObject* watched, QEvent* event) {
  // The filter sits on the bar, not on the field: the field has its turn first, and only the keys
  // it ignores are passed up to its parent and arrive here.
  if (watched != find_bar_ || event->type() != QEvent::KeyPress) return QAbstractScrollArea::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    Guarded([&] { controller_.FindNext(key->modifiers() & Qt::ShiftModifier); });
  }
  // Stops the key at the bar. Handed on, it would go up to the view, where Enter or a letter would
  // edit the report.
  return true;
}

// Below the text, above the horizontal scroll bar: the text gives up the bar's height.
void ReportView::PlaceFindBar() {
  const int height = find_bar_->isVisible() ? find_bar_->sizeHint().height() : 0;
  // Changing the margins resizes the viewport, which leads to resizeEvent and back into this
  // function. Comparing first ends that round once the margin fits.
  if (viewportMargins().bottom() != height) setViewportMargins(0, 0, 0, height);
  if (height == 0) return;
  const QRect text = viewport()->geometry();
  // Read after the margins are set, so the viewport has already given up the height.
  // QRect::bottom() is the last row inside: with top 1 and height 300 it is 300, and the bar
  // starts at 301.
  find_bar_->setGeometry(text.left(), text.bottom() + 1, text.width(), height);
}

void ReportView::SaveAs() {
  const QString path =
      ask_save_name_ ? ask_save_name_(window()) : QFileDialog::getSaveFileName(window(), tr("Save As"));
  // An empty path means that the dialog was cancelled, and nothing is written.
  if (!path.isEmpty()) SaveTo(path);
}

bool ReportView::SaveTo(const QString& path) {
  const std::string_view bytes = Model().Lines().Original();
  // encodeName turns the path into the bytes the file system uses for names, which need not be
  // UTF-8.
  const std::string name = QFile::encodeName(path).toStdString();
  if (write_file_ ? write_file_(name, bytes) : platform::ReplaceWholeFile(name, bytes)) return true;
  QMessageBox::warning(window(), tr("Save As"), tr("The report could not be saved as %1.").arg(path));
  return false;
}

// Defined here, where Host is a complete type, as unique_ptr needs in order to delete it.
ReportView::~ReportView() = default;

void ReportView::SetReport(std::string_view bytes) {
  auto copy = std::make_shared<const std::string>(bytes);
  // Made before copy is moved. It points into the string on the heap, which stays in place when
  // the shared_ptr changes hands.
  std::string_view view(*copy);
  SetReport(std::move(copy), view);
}

void ReportView::SetReport(std::shared_ptr<const void> owner, std::string_view bytes, std::vector<size_t> value_breaks) {
  controller_.SetReport(std::move(owner), bytes, std::move(value_breaks));
  Relayout();
}

void ReportView::Relayout() {
  const QFontMetrics metrics(font());
  // The viewport's size already leaves out the find bar and the scroll bars. lineSpacing is the
  // row height handed to the controller, which LayOut and paintEvent read back through
  // RowHeight().
  controller_.SetMetrics(viewport()->width(), viewport()->height(), metrics.lineSpacing(),
                         metrics.horizontalAdvance(QLatin1Char('x')));
}

Pos ReportView::PosAt(QPoint point) const { return controller_.PosAt(point.x(), point.y()); }

QRect ReportView::CharacterRect(Pos pos) const {
  // Callers get a null QRect for a place that has no rectangle, so isNull() or isEmpty() is enough
  // to test for it.
  const view::Rect rect = controller_.CharacterRect(pos);
  return rect.Empty() ? QRect() : QRect(rect.x, rect.y, rect.width, rect.height);
}

void ReportView::ScrollTo(Pos pos) {
  Guarded([&] { controller_.ScrollTo(pos); });
}

void ReportView::Select(Pos anchor, Pos cursor) {
  Guarded([&] { controller_.Select(anchor, cursor); });
}

void ReportView::SelectAll() {
  Guarded([&] { controller_.SelectAll(); });
}

void ReportView::Copy() {
  Guarded([&] { controller_.Copy(); });
}

void ReportView::Paste() {
  Guarded([&] { controller_.Paste(); });
}

void ReportView::InsertText(const QString& typed) {
  Guarded([&] { controller_.Type(Utf8(typed)); });
}

// Not guarded: std::bad_alloc passes to the caller, who must be able to take it, as retrieveData
// does.
QByteArray ReportView::SelectedUtf8() const {
  QByteArray out;
  Model().AppendSelected(out);
  return out;
}

QString ReportView::SelectedText() const { return QString::fromUtf8(SelectedUtf8()); }

QString ReportView::Text() {
  // Lines are found in steps, so the rest must be found before LineCount covers the whole report.
  // This blocks until done, which can take long on a large one.
  controller_.FinishIndexing();
  return QString::fromStdString(Model().ShownLines(0, Model().LineCount()));
}

size_t ReportView::LineCount() {
  controller_.FinishIndexing();
  return Model().LineCount();
}

// --- painting -----------------------------------------------------------------------------------

void ReportView::paintEvent(QPaintEvent*) {
  Guarded([&] {
    QPainter painter(viewport());
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    painter.setPen(palette().color(QPalette::Text));
    // The caret is drawn only with the focus, which is why both focus handlers below repaint the
    // viewport.
    const bool show_cursor = hasFocus();
    const int row_height = controller_.RowHeight();
    for (const auto& piece : controller_.Pieces()) {
      // The cast holds because the layouts come from Host::LayOut, which makes nothing but
      // QtSegment.
      const QTextLayout& layout = static_cast<const QtSegment&>(*piece.segment->layout).layout;
      // The origin is where the layout's row 0 would be, often above the view. With rows 20 high,
      // a piece at y 0 that begins with row 3 gets origin -60; row 3 lies at 60 in the layout and
      // so lands on 0.
      const QPointF origin(view::kMargin, piece.y - static_cast<qreal>(piece.row) * row_height);
      QList<QTextLayout::FormatRange> selections;
      if (piece.selected_from < piece.selected_to) {
        selections.append({piece.selected_from, piece.selected_to - piece.selected_from, selected});
      }
      // Restricts drawing to the piece's own rows: 2 rows of 20 give a strip 40 high, and the
      // segment's other rows stay out of the neighbouring pieces.
      const QRectF clip(0, piece.y, viewport()->width(), static_cast<qreal>(piece.rows) * row_height);
      painter.save();
      painter.setClipRect(clip);
      layout.draw(&painter, origin, selections, clip);
      // A negative cursor means that the caret is not in this piece.
      if (show_cursor && piece.cursor >= 0) layout.drawCursor(&painter, origin, piece.cursor, 1);
      painter.restore();
    }
  });
}

void ReportView::resizeEvent(QResizeEvent* event) {
  Guarded([&] {
    QAbstractScrollArea::resizeEvent(event);
    // Before Relayout, since placing the bar can change the viewport's height, which Relayout
    // hands on.
    PlaceFindBar();
    Relayout();
  });
}

void ReportView::changeEvent(QEvent* event) {
  Guarded([&] {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) Relayout();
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

// --- keyboard -----------------------------------------------------------------------------------

bool ReportView::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // Plain typing and the view's own keys are the view's, not some shortcut's.
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift and the keypad flag do not make a key a command: a capital letter or a keypad digit is
    // still typing. Accepting the override makes Qt deliver the key to keyPressEvent instead of
    // triggering a shortcut.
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
    auto press = [&](Key key) { controller_.Press(key, shift, control); };
    // The standard combinations are tried ahead of the Alt test and the switch, so a platform
    // binding that uses Alt or a key such as Insert or Delete still works.
    if (event->matches(QKeySequence::SelectAll)) return press(Key::kSelectAll);
    if (event->matches(QKeySequence::Copy)) return press(Key::kCopy);
    if (event->matches(QKeySequence::Paste)) return press(Key::kPaste);
    if (event->matches(QKeySequence::Cut)) return press(Key::kCut);
    // Ignored, so the key goes on to the parent widget.
    if (event->modifiers() & Qt::AltModifier) return event->ignore();
    switch (event->key()) {
      case Qt::Key_Left:
        return press(Key::kLeft);
      case Qt::Key_Right:
        return press(Key::kRight);
      case Qt::Key_Up:
        return press(Key::kUp);
      case Qt::Key_Down:
        return press(Key::kDown);
      case Qt::Key_PageUp:
        return press(Key::kPageUp);
      case Qt::Key_PageDown:
        return press(Key::kPageDown);
      case Qt::Key_Home:
        return press(Key::kHome);
      case Qt::Key_End:
        return press(Key::kEnd);
      case Qt::Key_Backspace:
        return press(Key::kBackspace);
      case Qt::Key_Delete:
        return press(Key::kDelete);
      case Qt::Key_Return:
      case Qt::Key_Enter:
        return press(Key::kEnter);
      default:
        break;
    }
    const QString text = event->text();
    // With Control held a key is not typing, even if it carries text. Keys without printable text,
    // such as Shift alone, go on to kOther.
    if (!control && !text.isEmpty() && text.at(0).isPrint()) return controller_.Type(Utf8(text));
    controller_.Press(Key::kOther, shift, control);
    // The controller has been told, but the key is still passed to the parent: Escape with the
    // find field closed can act on the window this way.
    event->ignore();
  });
}

void ReportView::inputMethodEvent(QInputMethodEvent* event) {
  Guarded([&] {
    // Only committed text is typed, along the same path as keys. Events that carry none leave the
    // report alone.
    if (!event->commitString().isEmpty()) controller_.Type(Utf8(event->commitString()));
    event->accept();
  });
}

QVariant ReportView::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle: {
      // Tells the input method where the caret is, so that it can put its candidate window there.
      const view::Rect rect = controller_.CaretRect();
      return rect.Empty() ? QRect() : QRect(rect.x, rect.y, rect.width, rect.height);
    }
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// --- mouse --------------------------------------------------------------------------------------

void ReportView::mousePressEvent(QMouseEvent* event) {
  Guarded([&] {
    // QAbstractScrollArea passes on the viewport's mouse events, so these are viewport
    // coordinates, as the controller's hit testing expects.
    const QPoint at = event->position().toPoint();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
      // The X11 way: the primary selection is pasted where the middle button is pressed.
      return controller_.PasteAt(at.x(), at.y(), Utf8(clipboard->text(QClipboard::Selection)));
    }
    // Other buttons fall through without effect, and so does the middle one where the platform has
    // no primary selection.
    if (event->button() == Qt::LeftButton) controller_.MouseDown(at.x(), at.y(), event->modifiers() & Qt::ShiftModifier);
  });
}

void ReportView::mouseMoveEvent(QMouseEvent* event) {
  Guarded([&] {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint at = event->position().toPoint();
    controller_.MouseMove(at.x(), at.y());
  });
}

void ReportView::mouseReleaseEvent(QMouseEvent* event) {
  Guarded([&] {
    if (event->button() == Qt::LeftButton) controller_.MouseUp();
  });
}

void ReportView::mouseDoubleClickEvent(QMouseEvent* event) {
  Guarded([&] {
    const QPoint at = event->position().toPoint();
    // Qt sends this in place of the second press, so the controller sees MouseDown, MouseUp,
    // DoubleClick, MouseUp.
    if (event->button() == Qt::LeftButton) controller_.DoubleClick(at.x(), at.y());
  });
}

void ReportView::timerEvent(QTimerEvent* event) {
  Guarded([&] {
    // The base class may have timers of its own, and their ticks go to it.
    if (event->timerId() != drag_timer_.timerId()) return QAbstractScrollArea::timerEvent(event);
    // A pointer at rest sends no move events, so its place is asked for at each tick. Outside the
    // viewport the coordinates can be negative or beyond its size: 15 pixels above the top gives y
    // -15.
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    controller_.DragStep(at.x(), at.y());
  });
}

void ReportView::wheelEvent(QWheelEvent* event) {
  Guarded([&] {
    // Accepted whether or not the text can still move, so a turn at either end does not scroll a
    // parent widget.
    event->accept();
    // Eighths of a degree, 120 a notch; with Shift a notch turns a page.
    const bool page = event->modifiers() & Qt::ShiftModifier;
    controller_.Wheel(event->angleDelta().y(), page ? view::kWheelPage : QApplication::wheelScrollLines());
  });
}

void ReportView::contextMenuEvent(QContextMenuEvent* event) {
  Guarded([&] {
    QMenu menu(this);
    for (const view::MenuItem& item : controller_.MenuItems()) {
      if (item.separated) menu.addSeparator();
      // The command is captured by value, because the action runs inside exec(), when the list of
      // items is gone. The inner Guarded is needed because Qt's dispatch calls the lambda.
      QAction* action = menu.addAction(QString::fromUtf8(item.label.data(), static_cast<qsizetype>(item.label.size())),
                                       this, [this, command = item.command] {
                                         Guarded([&] { controller_.Choose(command); });
                                       });
      action->setEnabled(item.enabled);
      // The shortcuts let the menu show the keys. With the menu closed, the keys are handled by
      // the window-wide shortcuts, keyPressEvent or the window's own action.
      switch (item.command) {
        case view::MenuCommand::kCopy:
          action->setShortcut(QKeySequence::Copy);
          break;
        case view::MenuCommand::kPaste:
          action->setShortcut(QKeySequence::Paste);
          break;
        case view::MenuCommand::kSelectAll:
          action->setShortcut(QKeySequence::SelectAll);
          break;
        case view::MenuCommand::kFind:
          action->setShortcut(QKeySequence::Find);
          break;
        case view::MenuCommand::kSaveAs:
          action->setShortcut(QKeySequence::Save);
          break;
        case view::MenuCommand::kCopyCommand:
          action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
          break;
      }
    }
    // The window's journal, where it offers one.
    for (QAction* action : actions()) {
      if (action->objectName() != QLatin1String(kJournalAction)) continue;
      menu.addSeparator();
      // Adding an existing action does not hand over ownership, so it outlives this menu, while
      // the entries made above go with it.
      menu.addAction(action);
    }
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
      // Under the caret, inside the view.
      const auto [x, y] = controller_.MenuPoint();
      at = viewport()->mapToGlobal(QPoint(x, y));
    }
    // Blocks in its own event loop until the menu closes, which is why the menu can live on the
    // stack.
    menu.exec(at);
  });
}
