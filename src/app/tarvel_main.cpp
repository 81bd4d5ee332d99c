#include "app/tarvel_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/report_view_text.h"
#include "config/config.h"
#include "report/output_sinks.h"
#include "report/report_run.h"

namespace {

constexpr int kDefaultLeft = 200;
constexpr int kDefaultTop = 100;
constexpr int kDefaultWidth = 470;
constexpr int kDefaultHeight = 470;
constexpr char kCaption[] = "Tarvel - Lumedra - V0.2 - Copyright (c) 2026 Lumedra";

QFont ReportFont() {
  QFont font("Courier New");
  font.setPointSize(10);
  font.setStyleHint(QFont::Monospace);
  if (!QFontInfo(font).fixedPitch()) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
  }
  return font;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QWidget(parent) {
  setObjectName("MainForm");
  setWindowTitle("Tarvel");
  setWindowIcon(QIcon(":/tarvel.png"));

  LogMemo = new QPlainTextEdit(this);
  LogMemo->setObjectName("LogMemo");
  LogMemo->setFont(ReportFont());
  LogMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LogMemo->setUndoRedoEnabled(false);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(41);
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Raised);

  B_Exit = new QPushButton("E&xit", Panel1);
  B_Exit->setObjectName("B_Exit");
  B_Exit->setGeometry(8, 8, 75, 25);
  B_Exit->setAutoDefault(false);
  B_Exit->setDefault(false);
  B_Exit->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(LogMemo);
  layout->addWidget(Panel1);
  setTabOrder(B_Exit, LogMemo);

  StartTimer = new QTimer(this);
  StartTimer->setObjectName("StartTimer");
  StartTimer->setSingleShot(true);
  StartTimer->setInterval(10);

  frame_timer_ = new QTimer(this);
  frame_timer_->setInterval(10);

  connect(B_Exit, &QPushButton::clicked, this, &TMainForm::B_ExitClick);
  connect(StartTimer, &QTimer::timeout, this, &TMainForm::StartTimerTimer);
  connect(frame_timer_, &QTimer::timeout, this, &TMainForm::FitOuterSize);

  FormCreate();
}

void TMainForm::FormCreate() {
  FOutputPrefix = ComputeOutputPrefix();
  LoadConfig();
  ReadWindowPos(requested_, kDefaultLeft, kDefaultTop, kDefaultWidth, kDefaultHeight);
  // Until the window manager has framed the window its frame is unknown: start with the
  // outer size as the inner one and shrink by the frame once it is known.
  move(requested_.Left, requested_.Top);
  resize(requested_.Width, requested_.Height);
  setWindowTitle(kCaption);
  StartTimer->start();
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_before_) return;
  shown_before_ = true;
  // Centred once, at the first showing, by its outer size.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->geometry();
    move(area.x() + std::max(0, (area.width() - requested_.Width) / 2),
         area.y() + std::max(0, (area.height() - requested_.Height) / 2));
  }
  B_Exit->setFocus(Qt::OtherFocusReason);
  frame_checks_left_ = 50;
  frame_timer_->start();
}

void TMainForm::FitOuterSize() {
  QRect frame = frameGeometry();
  QRect inner = geometry();
  int extra_width = frame.width() - inner.width();
  int extra_height = frame.height() - inner.height();
  if (extra_width == 0 && extra_height == 0 && --frame_checks_left_ > 0) return;
  frame_timer_->stop();
  if (extra_width != 0 || extra_height != 0) {
    resize(std::max(1, requested_.Width - extra_width), std::max(1, requested_.Height - extra_height));
  }
}

TWindowBounds TMainForm::OuterBounds() const {
  QRect frame = frameGeometry();
  return {frame.x(), frame.y(), frame.width(), frame.height()};
}

void TMainForm::StartTimerTimer() {
  StartTimer->stop();
  DoTheWork();
}

void TMainForm::DoTheWork() {
  ReportDisplay display;
  display.show_text = [this](std::string_view report) { LogMemo->setPlainText(ReportViewText(report)); };
  display.set_busy = [](bool busy) {
    if (busy) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
  };
  // exit() rather than quit(): quit() would close the window and so store its placement.
  display.terminate = [] { QCoreApplication::exit(0); };
  RunReport(Config, FOutputPrefix, display);
}

void TMainForm::B_ExitClick() { close(); }

void TMainForm::FormClose() {
  if (Config.SaveWindowPos) WriteWindowPos(OuterBounds());
}

void TMainForm::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // A focused button answers Enter and its accelerator letter without Alt, as on the desktop
  // this window comes from.
  if (watched == B_Exit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_X)) {
      B_Exit->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
