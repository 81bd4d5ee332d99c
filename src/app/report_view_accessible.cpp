/*
 * Gives assistive technology one flat string with integer offsets, while the view itself works in
 * lines and byte positions. Incoming offsets go through PosOf and outgoing positions through
 * OffsetOf; both walk the offered lines and count one unit for each line break. Nothing is cached:
 * each call asks the view for its current range, so an offset holds only as long as that range and
 * the text stay the same.
 */
#include "app/report_view_accessible.h"

#include <algorithm>
#include <utility>

#include <QAccessibleWidget>

#include "app/report_view.h"
#include "view/shown_text.h"

using view::Pos;

namespace {

int Units(std::string_view bytes) { return static_cast<int>(view::ShownUnits(bytes)); }

}  // namespace

// Reads the view through its public read-only side; changes go through its public commands.
class ReportViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ReportViewAccessible(ReportView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

  // The cast matters: the text interface is the second base, so its address differs from this, and
  // a void pointer would hide the mistake.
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
    // Both offsets stay 0 when nothing is selected or index is not 0, as there is at most one
    // selection.
    if (index != 0 || !Model().HasSelection()) return;
    const auto [from, to] = Model().Selection();
    *start = OffsetOf(from);
    *end = OffsetOf(to);
  }
  int selectionCount() const override { return Model().HasSelection() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  // Selecting from the cursor to itself empties the selection and leaves the caret in place.
  void removeSelection(int) override { View()->Select(Model().Cursor(), Model().Cursor()); }
  void setSelection(int, int start, int end) override { View()->Select(PosOf(start), PosOf(end)); }
  int cursorPosition() const override { return OffsetOf(Model().Cursor()); }
  void setCursorPosition(int position) override { View()->Select(PosOf(position), PosOf(position)); }
  QString text(int start, int end) const override { return Offered().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(Offered().size()); }
  QRect characterRect(int offset) const override {
    const QRect local = View()->CharacterRect(PosOf(offset));
    // A character off screen stays an empty rectangle; mapping it would give it a screen position.
    if (local.isNull()) return {};
    return QRect(View()->viewport()->mapToGlobal(local.topLeft()), local.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return OffsetOf(View()->PosAt(View()->viewport()->mapFromGlobal(point)));
  }
  void scrollToSubstring(int start, int) override { View()->ScrollTo(PosOf(start)); }
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  ReportView* View() const { return static_cast<ReportView*>(object()); }
  const view::ReportModel& Model() const { return View()->Model(); }

  std::pair<size_t, size_t> Lines() const { return View()->OfferedLines(); }

  QString Offered() const {
    const auto [first, end] = Lines();
    return QString::fromStdString(Model().ShownLines(first, end));
  }

  int OffsetOf(Pos pos) const {
    const auto [first, end] = Lines();
    if (pos.line < first) return 0;
    int offset = 0;
    for (size_t line = first; line < end; ++line) {
      const std::string_view bytes = Model().Line(line);
      if (line == pos.line) return offset + Units(bytes.substr(0, pos.byte));
      offset += Units(bytes) + 1;
    }
    // A position below the range gets the end of the text: the last line's break is taken off
    // again, and max covers an empty range.
    return std::max(0, offset - 1);
  }

  Pos PosOf(int offset) const {
    const auto [first, end] = Lines();
    for (size_t line = first; line < end; ++line) {
      const std::string_view bytes = Model().Line(line);
      const view::ShownText shown = view::DecodeShown(bytes);
      // An offset equal to the line's length is its end, before the break, and byte_of has an
      // entry for it. With "ab" and "c", 2 stays on the first line and 3 becomes 0 on the second.
      if (offset <= static_cast<int>(shown.text.size())) {
        return {line, shown.byte_of[static_cast<size_t>(std::max(0, offset))]};
      }
      offset -= static_cast<int>(shown.text.size()) + 1;
    }
    // Offsets past the end land at the end of the last offered line.
    return end > 0 ? Pos{end - 1, Model().Line(end - 1).size()} : Pos{};
  }
};

QAccessibleInterface* ReportViewAccessibleFactory(const QString& class_name, QObject* object) {
  // The widget check comes before the static_cast, which verifies nothing itself.
  if (class_name == QLatin1String("ReportView") && object != nullptr && object->isWidgetType()) {
    return new ReportViewAccessible(static_cast<ReportView*>(object));
  }
  return nullptr;
}
