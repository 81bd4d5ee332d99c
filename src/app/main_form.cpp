#include "app/main_form.h"

#include <algorithm>
#include <string>

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "app/copy_as_command.h"
#include "app/frame_placement.h"
#include "app/report_view.h"
#include "config/config.h"
#include "platform/launch_context.h"
#include "report/output_sinks.h"
#include "report/context_sources.h"
#include "report/report_run.h"
#include "tarvel_version.h"

namespace {

constexpr int kDefaultLeft = 200;
constexpr int kDefaultTop = 100;
constexpr int kDefaultWidth = 470;
constexpr int kDefaultHeight = 470;

// By the glyphs themselves: some monospace fonts (Noto Sans Mono) don't carry the fixed-pitch
// flag that QFontInfo::fixedPitch() goes by.
bool Monospaced(const QFont& font) {
  const QFontMetrics metrics(font);
  return metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('W'));
}

QFont ReportFont() {
  QFont font("Courier New");
  font.setPointSize(10);
  font.setStyleHint(QFont::TypeWriter);
  if (!Monospaced(font)) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
  }
  return font;
}

}  // namespace

TMainForm::TMainForm(ReportSources sources, std::string folder, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)), folder_(std::move(folder)) {
  setObjectName("MainForm");
  setWindowIcon(QIcon(":/tarvel.png"));

  // Wraps at its width, takes no tabs (Tab leaves it for the button), edits stay in it.
  LogMemo = new ReportView(this);
  LogMemo->setObjectName("LogMemo");
  LogMemo->setFont(ReportFont());
  LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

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
  B_Exit->setFocus(Qt::OtherFocusReason);

  StartTimer = new QTimer(this);
  StartTimer->setObjectName("StartTimer");
  StartTimer->setSingleShot(true);
  StartTimer->setInterval(10);

  connect(B_Exit, &QPushButton::clicked, this, &TMainForm::B_ExitClick);
  // Alt+X comes from the button's accelerator; with Shift held it still means Exit.
  new QShortcut(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_X), this, B_Exit, &QPushButton::click);
  connect(StartTimer, &QTimer::timeout, this, &TMainForm::StartTimerTimer);

  FormCreate();
  AddCopyAsCommand(LogMemo, ConfigFileIn(folder_), platform::LaunchCommandForShell);
}

void TMainForm::FormCreate() {
  FOutputPrefix = ComputeOutputPrefix(folder_);
  LoadConfigFrom(ConfigFileIn(folder_), Config);
  requested_ = ReadWindowPos(ConfigFileIn(folder_), {kDefaultLeft, kDefaultTop, kDefaultWidth, kDefaultHeight});
  // The placement itself waits for the first showing, when the frame can be learnt.
  resize(std::max(1, requested_.Width), std::max(1, requested_.Height));
  setWindowTitle(kCaption);
  // The desktop's name for the program (WM_CLASS) comes from here; a display name would be
  // appended to every window title.
  QCoreApplication::setApplicationName(kApplicationTitle);
  StartTimer->start();
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_before_) return;
  shown_before_ = true;
  // The native window exists now but is not mapped yet.
  PlaceAtFirstShow();
}

void TMainForm::PlaceAtFirstShow() {
  // Centred on the primary screen, keeping the size the settings gave. A stored size larger
  // than the screen's available area is cut to it, so that the title bar and Exit stay in
  // reach; the stored values are left as they are until the window is closed.
  QSize outer(std::max(1, requested_.Width), std::max(1, requested_.Height));
  QPoint top_left;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    const QRect available = screen->availableGeometry();
    outer = outer.boundedTo(available.size());
    top_left = {area.x() + std::max(0, (area.width() - outer.width()) / 2),
                area.y() + std::max(0, (area.height() - outer.height()) / 2)};
    top_left.setX(std::clamp(top_left.x(), available.left(), available.right() + 1 - outer.width()));
    top_left.setY(std::clamp(top_left.y(), available.top(), available.bottom() + 1 - outer.height()));
  }
  PlaceByOuterBounds(this, QRect(top_left, outer));
}

void TMainForm::StartTimerTimer() {
  StartTimer->stop();
  DoTheWork();
}

void TMainForm::DoTheWork() {
  // The run goes on a thread of its own, so that the window stays painted and can be closed
  // while standard input flows; what it shows, and the cursor, it hands to this thread and
  // waits for. Ending the program while it reads leaves the files not yet written unwritten.
  ReportSinks sinks = ProcessSinks();
  sinks.show_text = [this](std::shared_ptr<const void> keeper, std::string_view report) {
    OnWindowThread([this, &keeper, report] { LogMemo->SetReport(std::move(keeper), report); });
  };
  sinks.set_busy = [this](bool on) { OnWindowThread([this, on] { SetBusy(on); }); };
  // exit() rather than quit(): quit() would close the window and so store its placement.
  sinks.terminate = [] {
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  };
  run_ = std::thread([this, sinks = std::move(sinks)] {
    try {
      RunReport(Config, FOutputPrefix, sources_, sinks);
    } catch (...) {
      // The report simply stays incomplete.
    }
    run_finished_ = true;
  });
}

bool TMainForm::ReportRunning() const { return run_.joinable() && !run_finished_; }

TMainForm::~TMainForm() {
  if (run_.joinable()) run_.join();
  SetBusy(false);
}

void TMainForm::OnWindowThread(const std::function<void()>& work) {
  // The work runs in the window thread's event loop, so that is where a failure is caught.
  QMetaObject::invokeMethod(
      this,
      [&work] {
        try {
          work();
        } catch (...) {
          // The view keeps what it had; the run goes on with its files.
        }
      },
      Qt::BlockingQueuedConnection);
}

void TMainForm::SetBusy(bool on) {
  if (on == busy_) return;
  busy_ = on;
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void TMainForm::B_ExitClick() { close(); }

void TMainForm::FormClose() {
  try {
    if (Config.SaveWindowPos) {
      const QRect outer = OuterBounds(this);
      WriteWindowPos(ConfigFileIn(folder_), {outer.x(), outer.y(), outer.width(), outer.height()});
    }
  } catch (...) {
    // Placement not stored; closing goes on.
  }
}

void TMainForm::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // The focused button also answers Enter and its accelerator letter without Alt, so that a
  // quick look at the report ends with a single key.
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
