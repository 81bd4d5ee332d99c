#include "app/main_form.h"

#include <algorithm>
#include <string>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "app/copy_as_command.h"
#include "app/frame_placement.h"
#include "app/report_view.h"
#include "platform/launch_context.h"
#include "tarvel_version.h"

namespace {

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

TMainForm::TMainForm(ReportSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  setObjectName("MainForm");
  setWindowIcon(QIcon(":/tarvel.png"));
  setWindowTitle(kCaption);
  // The desktop's name for the program (WM_CLASS) comes from here; a display name would be
  // appended to every window title.
  QCoreApplication::setApplicationName(kApplicationTitle);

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

  connect(B_Exit, &QPushButton::clicked, this, &QWidget::close);
  // Alt+X comes from the button's accelerator; with Shift held it still means Exit.
  new QShortcut(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_X), this, B_Exit, &QPushButton::click);
  connect(StartTimer, &QTimer::timeout, this, [this] { session_.Start(*this); });

  // Never so small that Exit is cut.
  setMinimumSize(minimumSizeHint().expandedTo(QSize(8 + 75 + 8, 41)));
  // The placement itself waits for the first showing, when the frame can be learnt.
  resize(RequestedSize());
  AddCopyAsCommand(LogMemo, session_.Settings().Insight, platform::LaunchCommandForShell);
}

QSize TMainForm::RequestedSize() const {
  const TWindowBounds& requested = session_.RequestedBounds();
  return QSize(requested.Width, requested.Height).expandedTo(minimumSize());
}

TMainForm::~TMainForm() {
  session_.Detach();
  SetBusy(false);
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_before_) return;
  shown_before_ = true;
  // The native window exists now but is not mapped yet.
  PlaceAtFirstShow();
  StartTimer->start();
}

void TMainForm::PlaceAtFirstShow() {
  // Centred on the primary screen, keeping the size the settings gave. A stored size below
  // the window's least size is raised to it first, and one larger than the screen's available
  // area is cut to it, so that the title bar and Exit stay in reach; the stored values are
  // left as they are until the window is closed. (Where the frame is learnt only while placing,
  // the placement raises a window to its least size about the same centre.)
  const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  QSize outer = RequestedSize().expandedTo(minimumSize().grownBy(frame));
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

void TMainForm::Post(std::function<void()> task) {
  // Queued to this object: a task still waiting when the window is destroyed goes with it.
  QMetaObject::invokeMethod(
      this,
      [task = std::move(task)] {
        try {
          task();
        } catch (...) {
          // The view keeps what it had; the run goes on with its files.
        }
      },
      Qt::QueuedConnection);
}

void TMainForm::ShowReport(std::shared_ptr<const void> keeper, std::string_view report) {
  LogMemo->SetReport(std::move(keeper), report);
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

// exit() rather than quit(): quit() would close the window and so store its placement.
void TMainForm::End() { QCoreApplication::exit(0); }

TWindowBounds TMainForm::OuterBounds() const {
  const QRect outer = ::OuterBounds(this);
  return {outer.x(), outer.y(), outer.width(), outer.height()};
}

void TMainForm::ShowStatus(const std::string& line) {
  if (StatusLine == nullptr) {
    StatusLine = new QLabel(Panel1);
    StatusLine->setObjectName("StatusLine");
    StatusLine->setTextFormat(Qt::PlainText);
    // Wider than any window: the panel cuts it at its own edge, whatever the window's width.
    StatusLine->setGeometry(8 + 75 + 8, 8, 1 << 14, 25);
    StatusLine->show();
  }
  StatusLine->setText(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

void TMainForm::closeEvent(QCloseEvent* event) {
  session_.Closing(*this);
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
