#include "app/report_view_accessible.h"

#include <algorithm>
#include <utility>

#include <QAccessibleWidget>

#include "app/report_view.h"
#include "app/shown_text.h"

namespace {

// Up to this size the whole report is offered, as a plain text edit would; beyond it a screen
// reader gets the lines on screen, so that no request decodes a GiB.
constexpr size_t kWholeTextLimit = size_t{1} << 20;

int Units(std::string_view bytes) { return static_cast<int>(DecodeShown(bytes).text.size()); }

}  // namespace

class ReportViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ReportViewAccessible(ReportView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Offered();
    return QAccessibleWidget::text(t);
  }

  // --- QAccessibleTextInterface, offsets in UTF-16 units of the text offered ---

  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !View()->HasSelection()) return;
    const auto [from, to] = View()->Selection();
    *start = OffsetOf(from);
    *end = OffsetOf(to);
  }
  int selectionCount() const override { return View()->HasSelection() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int) override { View()->MoveCursor(View()->cursor_, false); }
  void setSelection(int, int start, int end) override {
    View()->MoveCursor(PosOf(start), false);
    View()->MoveCursor(PosOf(end), true);
  }
  int cursorPosition() const override { return OffsetOf(View()->cursor_); }
  void setCursorPosition(int position) override { View()->MoveCursor(PosOf(position), false); }
  QString text(int start, int end) const override { return Offered().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(Offered().size()); }
  QRect characterRect(int offset) const override {
    ReportView* view = View();
    const ReportView::Pos pos = PosOf(offset);
    ReportView::Row row = view->top_;
    const ReportView::Row target = view->RowOf(pos);
    int y = 0;
    while (row < target && y < view->viewport()->height() && view->NextRow(row)) y += view->row_height_;
    if (!(row == target)) return {};
    const QRect local(static_cast<int>(view->XOf(pos)), y, view->char_width_, view->row_height_);
    return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return OffsetOf(View()->PosAt(View()->viewport()->mapFromGlobal(point)));
  }
  void scrollToSubstring(int start, int) override {
    ReportView* view = View();
    const ReportView::Row row = view->RowOf(PosOf(start));
    if (row < view->top_ || view->LastTop() < row) view->SetTop(row);
  }
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  ReportView* View() const { return static_cast<ReportView*>(object()); }

  // The lines offered: all of a small report, else those on screen.
  std::pair<size_t, size_t> Lines() const {
    ReportView* view = View();
    const text::ReportLines& lines = view->lines_;
    if (lines.Complete() && lines.OriginalSize() <= kWholeTextLimit) return {0, lines.LineCount()};
    const size_t first = view->top_.line;
    return {first, std::min(lines.LineCount(), first + static_cast<size_t>(view->VisibleRows()) + 1)};
  }

  QString Offered() const {
    const auto [first, end] = Lines();
    QByteArray out;
    for (size_t line = first; line < end; ++line) {
      AppendShownUtf8(View()->lines_.Line(line), out);
      if (line + 1 < end) out.append('\n');
    }
    return QString::fromUtf8(out);
  }

  int OffsetOf(ReportView::Pos pos) const {
    const auto [first, end] = Lines();
    if (pos.line < first) return 0;
    int offset = 0;
    for (size_t line = first; line < end; ++line) {
      const std::string_view bytes = View()->lines_.Line(line);
      if (line == pos.line) return offset + Units(bytes.substr(0, pos.byte));
      offset += Units(bytes) + 1;
    }
    return std::max(0, offset - 1);
  }

  ReportView::Pos PosOf(int offset) const {
    const auto [first, end] = Lines();
    for (size_t line = first; line < end; ++line) {
      const std::string_view bytes = View()->lines_.Line(line);
      const ShownText shown = DecodeShown(bytes);
      if (offset <= shown.text.size()) return {line, shown.byte_of[static_cast<size_t>(std::max(0, offset))]};
      offset -= static_cast<int>(shown.text.size()) + 1;
    }
    return end > 0 ? ReportView::Pos{end - 1, View()->lines_.Line(end - 1).size()} : ReportView::Pos{};
  }
};

QAccessibleInterface* ReportViewAccessibleFactory(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String("ReportView") && object != nullptr && object->isWidgetType()) {
    return new ReportViewAccessible(static_cast<ReportView*>(object));
  }
  return nullptr;
}
