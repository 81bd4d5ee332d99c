#include "app/main_form.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "app/copy_as_command.h"
#include "app/frame_placement.h"
#include "app/journal_seam.h"
#include "app/journal_window.h"
#include "app/report_view.h"
#include "platform/spill_store.h"
#include "tarvel_version.h"
#include "view/status_line.h"
#include "view/window_policy.h"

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

TMainForm& Form(void* window) { return *static_cast<TMainForm*>(window); }

// The program calls these from its own frames, which no exception of this library may reach.
template <typename Call>
void Absorbed(const Call& call) {
  try {
    call();
  } catch (...) {
  }
}

}  // namespace

TMainForm::TMainForm(const TarvelProgramCalls& program, QWidget* parent) : QWidget(parent), program_(program) {
  window_calls_ = TarvelWindowCalls{
      .version = TARVEL_WINDOW_SEAM_VERSION,
      .size = sizeof(TarvelWindowCalls),
      .window = this,
      .post =
          [](void* window, void (*run)(void*), void (*drop)(void*), void* task) {
            try {
              Form(window).Post(run, drop, task);
            } catch (...) {
              drop(task);
            }
          },
      .show_report = [](void* window, TarvelReport report) { Absorbed([&] { Form(window).ShowReport(report); }); },
      .set_busy = [](void* window, int on) { Absorbed([&] { Form(window).SetBusy(on != 0); }); },
      .end = [](void* window) { Absorbed([&] { Form(window).End(); }); },
      .outer_bounds =
          [](void* window, int bounds[4]) {
            Absorbed([&] {
              const TWindowBounds outer = Form(window).OuterBounds();
              bounds[0] = outer.Left;
              bounds[1] = outer.Top;
              bounds[2] = outer.Width;
              bounds[3] = outer.Height;
            });
          },
      .show_status =
          [](void* window, const char* line, size_t size) { Absorbed([&] { Form(window).ShowStatus({line, size}); }); }};
  int bounds[4] = {};
  program_.requested_bounds(program_.session, bounds);
  requested_ = {bounds[0], bounds[1], bounds[2], bounds[3]};
  insight_ = program_.insight != nullptr ? program_.insight(program_.session) : 0;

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
  Panel1->setFixedHeight(form::kPanelHeight);
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Raised);

  B_Exit = new QPushButton("E&xit", Panel1);
  B_Exit->setObjectName("B_Exit");
  B_Exit->setGeometry(form::kExitLeft, form::kExitTop, form::kExitWidth, form::kExitHeight);
  B_Exit->setAutoDefault(false);
  B_Exit->setDefault(false);
  B_Exit->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(LogMemo);
  layout->addWidget(Panel1);
  if ((insight_ & TARVEL_INSIGHT_ANY) != 0) MakeInsightParts(layout);
  setTabOrder(B_Exit, LogMemo);
  B_Exit->setFocus(Qt::OtherFocusReason);

  StartTimer = new QTimer(this);
  StartTimer->setObjectName("StartTimer");
  StartTimer->setSingleShot(true);
  StartTimer->setInterval(form::kStartDelayMs);

  connect(B_Exit, &QPushButton::clicked, this, &QWidget::close);
  // Alt+X comes from the button's accelerator; with Shift held it still means Exit.
  new QShortcut(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_X), this, B_Exit, &QPushButton::click);
  connect(StartTimer, &QTimer::timeout, this, [this] { program_.start(program_.session, &window_calls_); });

  // Never so small that Exit or the rows above it are cut.
  setMinimumSize(minimumSizeHint().expandedTo(QSize(form::kLeastClientWidth, form::kLeastClientHeight)));
  // The placement itself waits for the first showing, when the frame can be learnt.
  resize(RequestedSize());
  AddCopyAsCommand(LogMemo, [this] {
    std::string line;
    program_.launch_command(
        program_.session,
        [](void* to, const char* bytes, size_t size) { static_cast<std::string*>(to)->assign(bytes, size); }, &line);
    return line;
  });
  // The journal only where records are kept: with no insight key the window is as it was.
  journal_offered_ = SeamOffersJournal(program_);
  if (journal_offered_) {
    auto* action = new QAction(tr("&Journal..."), LogMemo);
    action->setObjectName(kJournalAction);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    // Window-wide, as Copy as command: also while Exit has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this] { ShowJournal(); });
    LogMemo->addAction(action);
  }
  // Saved by the program, whose temporary files are listed for its end.
  LogMemo->SetFileWriter([this](const std::string& path, std::string_view bytes) {
    return program_.save_file(program_.session, path.data(), path.size(), bytes.data(), bytes.size()) != 0;
  });
}

namespace {

QString Label(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string Taken(void (*call)(void*, void (*)(void*, const char*, size_t), void*), void* session) {
  std::string taken;
  call(
      session, [](void* to, const char* bytes, size_t size) { static_cast<std::string*>(to)->assign(bytes, size); },
      &taken);
  return taken;
}

}  // namespace

void TMainForm::MakeInsightParts(QVBoxLayout* layout) {
  MenuBar = new QMenuBar(this);
  MenuBar->setObjectName("MenuBar");
  layout->setMenuBar(MenuBar);
  for (const view::WindowMenu& menu : view::InsightMenuBar()) {
    QMenu* shown = MenuBar->addMenu(Label(menu.title));
    for (const view::WindowMenuItem& item : menu.items) {
      if (item.separated) shown->addSeparator();
      // The key as text after a tab: shown beside the entry, while the window's own shortcut
      // does the work (a second one for the same key would make both ambiguous).
      QAction* action = shown->addAction(Label(item.label) + QLatin1Char('\t') + Label(item.keys));
      action->setData(static_cast<int>(item.command));
      connect(action, &QAction::triggered, this, [this, command = item.command] { Command(command); });
    }
    connect(shown, &QMenu::aboutToShow, this, [this, shown] {
      for (QAction* action : shown->actions()) {
        if (action->isSeparator()) continue;
        switch (static_cast<view::WindowCommand>(action->data().toInt())) {
          case view::WindowCommand::kCopy:
            action->setEnabled(LogMemo->Model().HasSelection());
            break;
          case view::WindowCommand::kBackToReport:
            action->setEnabled(LogMemo->ShowsEdits());
            break;
          case view::WindowCommand::kGoToChanges:
            action->setEnabled(changes_line_.has_value());
            break;
          case view::WindowCommand::kJournal:
            action->setEnabled(journal_offered_);
            break;
          default:
            break;
        }
      }
    });
  }
  // Ctrl+J is the journal's own action, where one is offered: a second shortcut would make it ambiguous.
  for (const auto& [keys, command] : {std::pair{Qt::CTRL | Qt::Key_R, view::WindowCommand::kBackToReport},
                                      std::pair{Qt::CTRL | Qt::Key_G, view::WindowCommand::kGoToChanges}}) {
    auto* shortcut = new QShortcut(QKeySequence(keys), this);
    connect(shortcut, &QShortcut::activated, this, [this, command = command] { Command(command); });
  }

  EditedNote = new QLabel(Label(view::kEditedNote), Panel1);
  EditedNote->setObjectName("EditedNote");
  EditedNote->setTextFormat(Qt::PlainText);
  // Over the status line's far end, which it cuts while shown.
  EditedNote->setAutoFillBackground(true);
  EditedNote->hide();
  Panel1->installEventFilter(this);
  connect(LogMemo, &ReportView::EditsShownChanged, this, [this](bool shown) {
    EditedNote->setVisible(shown);
    // The status line gets back the room the note took, or gives it.
    if (StatusLine != nullptr) ShowStatusFitted();
    else if (shown) PlaceEditedNote();
  });

  // The files name the stamp; the reason for a failure is the system's.
  LogMemo->SetSaveStart(QFile::decodeName(QByteArray::fromStdString(Taken(program_.save_name, program_.session))));
  LogMemo->SetFileSaver([this](const std::string& path, std::string_view bytes) -> std::optional<std::string> {
    std::string why;
    const int written = program_.save_file_saying(
        program_.session, path.data(), path.size(), bytes.data(), bytes.size(),
        [](void* to, const char* text, size_t size) { static_cast<std::string*>(to)->assign(text, size); }, &why);
    if (written != 0) return std::nullopt;
    return why;
  });

  if ((insight_ & TARVEL_INSIGHT_CHANGES) == 0) return;
  ChangesGlance = new QFrame(this);
  ChangesGlance->setObjectName("ChangesGlance");
  ChangesGlance->setFrameShape(QFrame::StyledPanel);
  ChangesGlance->setAutoFillBackground(true);
  ChangesGlance->setBackgroundRole(QPalette::ToolTipBase);
  auto* row = new QHBoxLayout(ChangesGlance);
  row->setContentsMargins(6, 3, 6, 3);
  ChangesGlanceText = new QLabel(ChangesGlance);
  ChangesGlanceText->setObjectName("ChangesGlanceText");
  ChangesGlanceText->setTextFormat(Qt::PlainText);
  ChangesGlanceText->setForegroundRole(QPalette::ToolTipText);
  ChangesGlanceText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Cut at the window's edge rather than widening it.
  ChangesGlanceText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* go = new QPushButton(Label(view::kGoToChangesLabel), ChangesGlance);
  go->setObjectName("GoToChanges");
  go->setFocusPolicy(Qt::NoFocus);
  row->addWidget(ChangesGlanceText, 1);
  row->addWidget(go, 0, Qt::AlignTop);
  connect(go, &QPushButton::clicked, this, &TMainForm::GoToChanges);
  layout->insertWidget(0, ChangesGlance);
  ChangesGlance->hide();
}

void TMainForm::Command(view::WindowCommand command) {
  switch (command) {
    case view::WindowCommand::kSaveAs:
      return LogMemo->Command(view::MenuCommand::kSaveAs);
    case view::WindowCommand::kCopyCommand:
      return LogMemo->Command(view::MenuCommand::kCopyCommand);
    case view::WindowCommand::kExit:
      B_Exit->click();
      return;
    case view::WindowCommand::kCopy:
      return LogMemo->Command(view::MenuCommand::kCopy);
    case view::WindowCommand::kSelectAll:
      return LogMemo->Command(view::MenuCommand::kSelectAll);
    case view::WindowCommand::kFind:
      return LogMemo->Command(view::MenuCommand::kFind);
    case view::WindowCommand::kBackToReport:
      return LogMemo->BackToReport();
    case view::WindowCommand::kJournal:
      return ShowJournal();
    case view::WindowCommand::kGoToChanges:
      return GoToChanges();
  }
}

void TMainForm::ShowGlance() {
  const std::optional<view::ChangesGlance> glance = LogMemo->Glance();
  changes_line_ = glance ? std::optional<size_t>(glance->line) : std::nullopt;
  if (!glance) {
    ChangesGlance->hide();
    return;
  }
  QStringList lines;
  for (const std::string& line : glance->lines) lines << QString::fromStdString(line);
  ChangesGlanceText->setText(lines.join(QLatin1Char('\n')));
  ChangesGlance->show();
}

void TMainForm::GoToChanges() {
  if (!changes_line_) return;
  LogMemo->ShowLineAtTop(*changes_line_);
  LogMemo->setFocus(Qt::ShortcutFocusReason);
}

void TMainForm::PlaceEditedNote() {
  const QFontMetrics metrics = EditedNote->fontMetrics();
  const view::LineBesideNote fitted = view::FitBesideNote(
      status_shown_, Panel1->width() - form::kStatusLeft - form::kExitLeft, [&metrics](std::string_view utf8) {
        return metrics.horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
      });
  PlaceEditedNote(fitted.note);
}

void TMainForm::PlaceEditedNote(std::string_view note) {
  const QString text = Label(note);
  if (EditedNote->text() != text) EditedNote->setText(text);
  // No wider than its words and a little margin, within the gap before the status line.
  const int width = text.isEmpty() ? 0 : EditedNote->fontMetrics().horizontalAdvance(text) + 4;
  const int left = std::max(form::kStatusLeft, Panel1->width() - form::kExitLeft - width);
  EditedNote->setGeometry(left, form::kExitTop, width, form::kExitHeight);
  EditedNote->raise();
}

QSize TMainForm::RequestedSize() const {
  return QSize(requested_.Width, requested_.Height).expandedTo(minimumSize());
}

TMainForm::~TMainForm() {
  program_.detach(program_.session);
  SetBusy(false);
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_before_) return;
  shown_before_ = true;
  // The native window exists now but is not mapped yet.
  PlaceAtFirstShow();
  // The style shows the focus only after a key moved it (showing the window clears that mark);
  // Exit's focus shows from the first paint, so that Enter, Space or x ending the program comes
  // as no surprise.
  setAttribute(Qt::WA_KeyboardFocusChange);
  StartTimer->start();
}

void TMainForm::PlaceAtFirstShow() {
  // The stored values are left as they are until the window is closed. (Where the frame is
  // learnt only while placing, the placement raises a window to its least size about the same
  // centre.)
  const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  const QSize requested = RequestedSize();
  const TFormSize least_client{minimumWidth(), minimumHeight()};
  const TFrameMargins margins{frame.left(), frame.top(), frame.right(), frame.bottom()};
  // Without a screen, at the origin with nothing cut.
  const TFormSize least = LeastOuterSize(least_client, margins);
  TWindowBounds screen_area{0, 0, std::max(requested.width(), least.Width), std::max(requested.height(), least.Height)};
  TWindowBounds work_area = screen_area;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    const QRect available = screen->availableGeometry();
    screen_area = {area.x(), area.y(), area.width(), area.height()};
    work_area = {available.x(), available.y(), available.width(), available.height()};
  }
  const TWindowBounds outer =
      PlaceWindow({0, 0, requested.width(), requested.height()}, least_client, margins, screen_area, work_area);
  PlaceByOuterBounds(this, QRect(outer.Left, outer.Top, outer.Width, outer.Height));
}

void TMainForm::Post(void (*run)(void* task), void (*drop)(void* task), void* task) {
  // Run once, or dropped once when the queue goes unrun (the window destroyed first).
  struct Queued {
    Queued(void (*r)(void*), void (*d)(void*), void* t) : run(r), drop(d), task(t) {}
    Queued(const Queued&) = delete;
    Queued& operator=(const Queued&) = delete;
    ~Queued() {
      if (task != nullptr) drop(task);
    }
    void (*run)(void*);
    void (*drop)(void*);
    void* task;
  };
  auto queued = std::make_shared<Queued>(run, drop, task);
  // Queued to this object: a task still waiting when the window is destroyed goes with it.
  QMetaObject::invokeMethod(
      this,
      [queued] {
        void* held = std::exchange(queued->task, nullptr);
        if (held != nullptr) queued->run(held);
      },
      Qt::QueuedConnection);
}

void TMainForm::ShowReport(const TarvelReport& report) {
  // The program's bytes, held through its own calls; pages go back through them too.
  std::shared_ptr<const void> owner(report.keeper,
                                    platform::ForeignKeeper{report.keeper, report.release, report.release_pages});
  std::vector<size_t> value_breaks(report.value_breaks, report.value_breaks + report.value_break_count);
  LogMemo->SetReport(std::move(owner), std::string_view(report.bytes, report.size), std::move(value_breaks));
  if (ChangesGlance != nullptr) ShowGlance();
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

void TMainForm::ShowStatus(std::string_view line) {
  if (StatusLine == nullptr) {
    StatusLine = new QLabel(Panel1);
    StatusLine->setObjectName("StatusLine");
    StatusLine->setTextFormat(Qt::PlainText);
    // Wider than any window: the line is fitted to the room beside Exit, the panel's edge
    // cuts only what cannot be made to fit.
    StatusLine->setGeometry(form::kStatusLeft, form::kExitTop, 1 << 14, form::kExitHeight);
    // A calm pace: the latest line at most four times a second, the last one always.
    StatusPace = new QTimer(StatusLine);
    StatusPace->setSingleShot(true);
    StatusPace->setInterval(form::kStatusPaceMs);
    connect(StatusPace, &QTimer::timeout, this, [this] {
      if (status_shown_ == status_text_) return;
      status_shown_ = status_text_;
      ShowStatusFitted();
      StatusPace->start();
    });
  }
  status_text_.assign(line);
  if (line.empty()) {
    StatusPace->stop();
    status_shown_.clear();
    ShowStatusFitted();
    StatusLine->hide();
    return;
  }
  if (StatusPace->isActive()) return;
  status_shown_ = status_text_;
  ShowStatusFitted();
  StatusPace->start();
  // Shown a moment later: a status that is over at once (a short input) never flickers.
  if (!StatusLine->isVisible()) {
    QTimer::singleShot(form::kStatusDelayMs, StatusLine, [label = StatusLine] {
      if (!label->text().isEmpty()) label->show();
    });
  }
}

// The room is the window's width beside Exit, less a margin as wide as Exit's own.
// While the view shows edits the note at the bar's end takes its room first, as much of it as
// leaves the line its state.
void TMainForm::ShowStatusFitted() {
  const QFontMetrics metrics = StatusLine->fontMetrics();
  const view::TextWidth measure = [&metrics](std::string_view utf8) {
    return metrics.horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
  };
  const int room = width() - form::kStatusLeft - form::kExitLeft;
  std::string fitted;
  if (EditedNote != nullptr && !EditedNote->isHidden()) {
    view::LineBesideNote beside = view::FitBesideNote(status_shown_, room, measure);
    PlaceEditedNote(beside.note);
    fitted = std::move(beside.line);
  } else {
    fitted = view::FitStatusLine(status_shown_, room, measure);
  }
  StatusLine->setText(QString::fromUtf8(fitted.data(), static_cast<qsizetype>(fitted.size())));
  // Shortened, the whole line is a hover away.
  StatusLine->setToolTip(fitted == status_shown_
                             ? QString()
                             : QString::fromUtf8(status_shown_.data(), static_cast<qsizetype>(status_shown_.size())));
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (StatusLine != nullptr) ShowStatusFitted();
}

void TMainForm::ShowJournal() {
  if (!journal_offered_) return;
  Absorbed([&] {
    if (Journal == nullptr) Journal = new TJournalWindow(SeamJournalSource(program_), LogMemo->font(), this);
    Journal->Open();
  });
}

void TMainForm::closeEvent(QCloseEvent* event) {
  program_.closing(program_.session);
  event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Panel1 && event->type() == QEvent::Resize && EditedNote != nullptr && EditedNote->isVisible()) {
    if (StatusLine != nullptr) ShowStatusFitted();
    else PlaceEditedNote();
  }
  // The focused button also answers Enter and its accelerator letter without Alt, so that a
  // quick look at the report ends with a single key. Alt+X comes from the button's accelerator
  // and its shortcut, Ctrl+Shift+C from the view's action, both window-wide.
  if (watched == B_Exit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    TFormKey form_key = TFormKey::Other;
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        form_key = TFormKey::Enter;
        break;
      case Qt::Key_Space:
        form_key = TFormKey::Space;
        break;
      case Qt::Key_X:
        form_key = TFormKey::X;
        break;
      default:
        break;
    }
    const Qt::KeyboardModifiers held = key->modifiers();
    const TKeyModifiers modifiers{.Control = (held & Qt::ControlModifier) != 0,
                                  .Shift = (held & Qt::ShiftModifier) != 0,
                                  .Alt = (held & Qt::AltModifier) != 0};
    if (FormKeyAction(form_key, modifiers, true, false) == TFormAction::Exit) {
      B_Exit->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
