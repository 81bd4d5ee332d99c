// The journal's window: the launches kept in the output folder, a filter above them and the
// comparison below, over the shared controller (view/journal_controller.h). It only paints
// what the controller says and turns clicks and typing into its calls.
#pragma once

#include <memory>

#include <QWidget>

#include "view/journal_controller.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QTimer;
class JournalRows;

/// The main window's action that opens the journal (Ctrl+J), by this object name on the report
/// view, which lists it last in its menu.
inline constexpr char kJournalAction[] = "Journal";

/// A window of its own beside the main window. Components carry their names as object names:
/// JournalFilter, JournalList, JournalChanges, JournalSides, JournalStatus, JournalKeep.
class TJournalWindow : public QWidget, private view::JournalHost {
  Q_OBJECT

 public:
  /// Over source (owned); font is the report's.
  TJournalWindow(std::unique_ptr<view::JournalSource> source, const QFont& font, QWidget* parent = nullptr);
  ~TJournalWindow() override;

  /// Lists the folder anew and brings the window to the front.
  void Open();
  const view::JournalController& Controller() const { return *controller_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ListChanged() override;
  void PaneChanged() override;
  void Working(bool on) override;
  void SelectionChanged();
  void SelectPicked();

  std::unique_ptr<view::JournalSource> source_;
  std::unique_ptr<view::JournalController> controller_;
  JournalRows* rows_ = nullptr;
  QLineEdit* Filter = nullptr;
  QTableView* List = nullptr;
  QStackedWidget* Pane = nullptr;
  QPlainTextEdit* Changes = nullptr;
  QTableWidget* Sides = nullptr;
  QLabel* Status = nullptr;
  QPushButton* Keep = nullptr;
  QTimer* StepTimer = nullptr;
  bool selecting_ = false;  // the selection is being set from the controller's picks
};
