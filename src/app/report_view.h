// The window's view of the report: any bytes, any size, shown as soon as they are handed over.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QByteArray>
#include <QString>

#include "view/report_controller.h"

class QLineEdit;
class QShortcut;
class QTimer;

/// A multi-line text view that keeps the report's bytes as they are and decodes and lays out
/// only the lines it paints, each line its own paragraph (one line's bidirectional controls
/// never reach another). Editable in place; edits stay in the view. Word wrap at the widget's
/// width; a line too long to lay out as a paragraph wraps at a fixed number of bytes instead.
/// What it does is a view::ReportController's; this class paints what that says and turns Qt's
/// events into its calls.
class ReportView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit ReportView(QWidget* parent = nullptr);
  ~ReportView() override;

  /// Replaces the whole content with a copy of bytes, dropping every edit.
  void SetReport(std::string_view bytes);
  /// The same without a copy: owner keeps bytes alive for as long as the view shows them. The
  /// LFs at value_breaks are inside values: they show as symbols and start no row.
  void SetReport(std::shared_ptr<const void> owner, std::string_view bytes, std::vector<size_t> value_breaks = {});

  /// The whole text as shown, lines joined by "\n". Meant for small reports.
  QString Text();
  /// The selection as shown and as Copy puts it on the clipboard, lines joined by "\n".
  QString SelectedText() const;
  /// The same in UTF-8, the clipboard's own form.
  QByteArray SelectedUtf8() const;
  /// Every line, the empty one after a final break included.
  size_t LineCount();
  /// True once every line of the report has been found (done in steps after SetReport).
  bool Indexed() const { return controller_.Model().Complete(); }
  /// Rows on screen that line n (n < LineCount()) takes at the view's width.
  size_t RowsOf(size_t line) const { return controller_.Rows().RowCount(line); }

  void SelectAll();
  void Copy();
  void Paste();
  /// Types text at the cursor in place of the selection, as the keyboard and Paste do.
  void InsertText(const QString& text);

  // Read-only, for assistive technology and tests: the text, and where it is on screen.
  const view::ReportModel& Model() const { return controller_.Model(); }
  /// The row at the top of the view.
  view::Row Top() const { return controller_.Top(); }
  /// Whole rows the view has room for (at least 1).
  int VisibleRows() const { return controller_.VisibleRows(); }
  /// The place nearest to point (viewport coordinates).
  view::Pos PosAt(QPoint point) const;
  /// Where the character at pos is painted (viewport coordinates); empty when not on screen.
  QRect CharacterRect(view::Pos pos) const;

  /// The lines offered to assistive technology (see ReportController::OfferedLines).
  std::pair<size_t, size_t> OfferedLines() const { return controller_.OfferedLines(); }
  /// Selects from anchor to cursor (kept within the text) and shows the cursor.
  void Select(view::Pos anchor, view::Pos cursor);
  /// Scrolls as little as shows pos, if it is not on screen.
  void ScrollTo(view::Pos pos);

  /// Find: the field at the view's bottom (opened by Ctrl+F, anywhere in the window), whether
  /// it is open, and a search going on in steps.
  QLineEdit* FindField() const { return find_field_; }
  bool FindOpen() const { return controller_.FindOpen(); }
  bool Finding() const { return controller_.Finding(); }
  /// Save as: asks for a file name, then SaveTo.
  void SaveAs();
  /// What Save as asks for the name with: the system's file dialog unless set (a test's answer).
  void SetSaveNameAsker(std::function<QString(QWidget* parent)> ask) { ask_save_name_ = std::move(ask); }
  /// Writes the report's original bytes (not the edits, not the text as shown) to path,
  /// whole or not at all; a failure is said in a message box. True when written.
  bool SaveTo(const QString& path);
  /// What SaveTo writes with: platform::ReplaceWholeFile unless set (the program's own, from
  /// the window's part, which keeps no temporary files of its own).
  using FileWriter = std::function<bool(const std::string& path, std::string_view bytes)>;
  void SetFileWriter(FileWriter write) { write_file_ = std::move(write); }
  /// What SaveTo writes with when set (in place of the writer): nullopt when written, else why
  /// not in the system's words, which the message then gives after the name.
  using FileSaver = std::function<std::optional<std::string>(const std::string& path, std::string_view bytes)>;
  void SetFileSaver(FileSaver save) { save_file_ = std::move(save); }
  /// Where the system's dialog starts, folder and name (none: the dialog's own choice).
  void SetSaveStart(const QString& path) { save_start_ = path; }

  /// The menu bar's view actions, as the context menu's entries do them.
  void Command(view::MenuCommand command);
  /// Whether the text shown differs from the report, and the report back in place of the edits.
  bool ShowsEdits() const { return controller_.ShowsEdits(); }
  void BackToReport();
  /// The Changes section at a glance (see view::ReportController::Glance), and a line at the top.
  std::optional<view::ChangesGlance> Glance();
  void ShowLineAtTop(size_t line);

 signals:
  /// The text shown became other than the report, or the report again.
  void EditsShownChanged(bool shown);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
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
  std::function<QString(QWidget* parent)> ask_save_name_;
  FileWriter write_file_;
  FileSaver save_file_;
  QString save_start_;
  class Host;
  class PrimarySelection;

  void Relayout();
  void MakeFindBar();
  void PlaceFindBar();

  std::unique_ptr<Host> host_;
  view::ReportController controller_;
  bool syncing_ = false;
  QTimer* index_timer_ = nullptr;
  QBasicTimer drag_timer_;
  QWidget* find_bar_ = nullptr;
  QLineEdit* find_field_ = nullptr;
  QShortcut* escape_ = nullptr;  // on while the find field is open
};
