// The main window: the report view, the Exit button, and the start of the report run.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include <QWidget>

#include "config/window_pos.h"
#include "platform/process_start.h"
#include "report/context_sources.h"
#include "report/report_run.h"

class QFrame;
class QPushButton;
class QTimer;
class ReportView;

/// Builds its form and runs FormCreate on construction; the report run starts on the first
/// tick of StartTimer once shown. Components carry their names as object names. The report
/// comes from sources; settings and output files live in folder (with its trailing separator).
class TMainForm : public QWidget {
  Q_OBJECT

 public:
  explicit TMainForm(ReportSources sources = ProcessSources(),
                     std::string folder = platform::ExecutableDirectory(), QWidget* parent = nullptr);
  ~TMainForm() override;

  /// True while the report run has not yet delivered everything (reading standard input, say).
  bool ReportRunning() const;

 public slots:
  void FormCreate();
  void StartTimerTimer();
  void B_ExitClick();
  void DoTheWork();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormClose();
  void PlaceAtFirstShow();
  void SetBusy(bool on);
  void OnWindowThread(const std::function<void()>& work);

  QFrame* Panel1 = nullptr;
  QPushButton* B_Exit = nullptr;
  ReportView* LogMemo = nullptr;
  QTimer* StartTimer = nullptr;
  std::string FOutputPrefix;
  TWindowBounds requested_;  // outer bounds from the settings file or the defaults
  bool shown_before_ = false;
  bool busy_ = false;
  ReportSources sources_;
  std::string folder_;
  std::thread run_;
  std::atomic<bool> run_finished_ = false;
};
