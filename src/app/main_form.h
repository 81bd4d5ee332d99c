// The main window: the report view and the Exit button, laid out and connected; the report
// itself comes from the session it shows, through the program's table of calls.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include <QString>
#include <QWidget>

#include "app/window_part.h"
#include "config/window_bounds.h"
#include "view/window_menu.h"

class QFrame;
class QLabel;
class QMenuBar;
class QVBoxLayout;
class QPushButton;
class QTimer;
class ReportView;
class ReportSession;
class SessionWindowCalls;
class TJournalWindow;

/// Built at construction, sized as the session's settings ask, placed at its first showing;
/// StartTimer's single tick after that starts the session's run. Closing it stores its
/// placement through the session. Components carry their names as object names.
class TMainForm : public QWidget {
  Q_OBJECT

 public:
  /// Over the program's calls, which outlive the form.
  explicit TMainForm(const TarvelProgramCalls& program, QWidget* parent = nullptr);
  /// Over session in this process, through the same calls as the program's (not in the part).
  explicit TMainForm(ReportSession& session, QWidget* parent = nullptr);
  ~TMainForm() override;

  // What the session asks of the window (TarvelWindowCalls).
  void Post(void (*run)(void* task), void (*drop)(void* task), void* task);
  void ShowReport(const TarvelReport& report);
  void SetBusy(bool on);
  void End();
  TWindowBounds OuterBounds() const;
  void ShowStatus(std::string_view line);

  /// Opens the journal of the launches kept in the output folder (Ctrl+J, the view's menu);
  /// nothing where the window offers none (no records kept).
  void ShowJournal();
  bool JournalOffered() const { return journal_offered_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TMainForm(std::shared_ptr<SessionWindowCalls> calls, QWidget* parent);
  void PlaceAtFirstShow();
  QSize RequestedSize() const;
  void ShowStatusFitted();
  // Only while an insight key is on: the menu bar and its keys, the note beside Exit while the
  // view shows edits, and with Changes the glance at them above the report.
  void MakeInsightParts(QVBoxLayout* layout);
  void Command(view::WindowCommand command);
  void ShowGlance();
  void GoToChanges();
  void PlaceEditedNote();
  void PlaceEditedNote(std::string_view note);

  std::shared_ptr<const void> owned_calls_;  // the calls over an in-process session
  TarvelProgramCalls program_;
  TarvelWindowCalls window_calls_;
  TWindowBounds requested_;
  QFrame* Panel1 = nullptr;
  QPushButton* B_Exit = nullptr;
  QLabel* StatusLine = nullptr;  // made at the first status, beside Exit
  QTimer* StatusPace = nullptr;  // running while the status line has just changed
  std::string status_text_;      // the latest status, shown at the pace
  std::string status_shown_;     // the status shown, whole: the line shows it fitted to its room
  ReportView* LogMemo = nullptr;
  QTimer* StartTimer = nullptr;
  TJournalWindow* Journal = nullptr;  // made at its first opening
  bool journal_offered_ = false;
  bool shown_before_ = false;
  bool busy_ = false;
  unsigned insight_ = 0;                // TARVEL_INSIGHT_* as the settings have them
  QMenuBar* MenuBar = nullptr;          // these three only with an insight key on
  QFrame* ChangesGlance = nullptr;      // with Changes: above the view, once the section is there
  QLabel* ChangesGlanceText = nullptr;
  QLabel* EditedNote = nullptr;         // beside Exit, at the bar's right end
  std::optional<size_t> changes_line_;  // the Changes section's title in the view
};
