// The main window: the report view, the Exit button, and the start of the report run.
#pragma once

#include <string>

#include <QWidget>

#include "config/window_pos.h"

class QFrame;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* parent = nullptr);

  QFrame* Panel1 = nullptr;
  QPushButton* B_Exit = nullptr;
  QPlainTextEdit* LogMemo = nullptr;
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
  void FitOuterSize();

  std::string FOutputPrefix;
  TWindowBounds requested_;     // outer bounds asked for at creation
  bool shown_before_ = false;
  int frame_checks_left_ = 0;
  QTimer* frame_timer_ = nullptr;
};
