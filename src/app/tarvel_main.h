// The main window: the report view, the Exit button, and the start of the report run.
#pragma once

#include <optional>
#include <string>

#include <QMargins>
#include <QRect>
#include <QWidget>

#include "config/window_pos.h"

class QFrame;
class QPushButton;
class QTimer;
class ReportView;

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* parent = nullptr);

  QFrame* Panel1 = nullptr;
  QPushButton* B_Exit = nullptr;
  ReportView* LogMemo = nullptr;
  QTimer* StartTimer = nullptr;

  /// The window's outer bounds, frame included, as the settings file stores them.
  TWindowBounds OuterBounds() const;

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
  void CheckFrame();

  std::string FOutputPrefix;
  TWindowBounds requested_;     // outer bounds from the settings file or the defaults
  bool shown_before_ = false;
  QRect placed_outer_;          // outer bounds given at the first showing
  QMargins placed_frame_;       // the frame they were computed with
  std::optional<QMargins> last_frame_;  // the frame measured last while waiting for it
  int frame_checks_left_ = 0;
  QTimer* frame_timer_ = nullptr;
};
