// The main window: the report view and the Exit button, laid out and connected; the report
// itself comes from the session it shows.
#pragma once

#include <QWidget>

#include "app/report_session.h"

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class ReportView;

/// Built at construction, sized as the session's settings ask, placed at its first showing;
/// StartTimer's single tick after that starts the session's run. Closing it stores its
/// placement through the session. Components carry their names as object names.
class TMainForm : public QWidget, public ReportShell {
  Q_OBJECT

 public:
  explicit TMainForm(ReportSession& session, QWidget* parent = nullptr);
  ~TMainForm() override;

  void Post(std::function<void()> task) override;
  void ShowReport(ReportBytes report) override;
  void SetBusy(bool on) override;
  void End() override;
  TWindowBounds OuterBounds() const override;
  void ShowStatus(const std::string& line) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceAtFirstShow();
  QSize RequestedSize() const;

  ReportSession& session_;
  QFrame* Panel1 = nullptr;
  QPushButton* B_Exit = nullptr;
  QLabel* StatusLine = nullptr;  // made at the first status, beside Exit
  QTimer* StatusPace = nullptr;  // running while the status line has just changed
  QString status_text_;          // the latest status, shown at the pace
  ReportView* LogMemo = nullptr;
  QTimer* StartTimer = nullptr;
  bool shown_before_ = false;
  bool busy_ = false;
};
