// The main window in process, on the offscreen platform: layout, focus, keys, placement,
// what closing stores, and the report as the view shows it. The form gets a settings folder
// of its own and fake sources, so nothing here depends on how the test itself was started.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <cstdlib>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QImage>
#include <QMap>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/main_form.h"
#include "app/report_session.h"
#include "app/report_view.h"
#include "config/config.h"
#include "config/window_pos.h"
#include "platform/file_io.h"
#include "tarvel_version.h"
#include "text/line_index.h"
#include "text/stdin_lines.h"
#include "view/window_menu.h"

namespace {

std::string g_folder;  // the form's settings folder, with its trailing slash

// How long a wait for the window or the run may take: generous, for a loaded machine; a wait
// that succeeds returns at once.
constexpr int kPatience = 60000;

std::string SettingsPath() { return ConfigFileIn(g_folder); }

void WriteSettings(const std::string& ini) { platform::WriteWholeFile(SettingsPath(), ini); }

std::string ReadSettings() {
  std::string bytes;
  platform::ReadWholeFile(SettingsPath(), bytes);
  return bytes;
}

TWindowBounds StoredBounds() { return ReadWindowPos(SettingsPath(), {-1, -1, -1, -1}); }

// The line Copy as command puts on the clipboard for the launch the form is handed.
const std::string kLaunchCommand = "cd -- /home/me && env -i -- 'HOME=/home/me' /home/me/tarvel";

// A start with no parameters whose standard input holds these bytes, with environment (each
// entry followed by CR LF).
Launch FakeLaunch(const std::string& environment = "HOME=/home/me\r\n") {
  Launch launch{"tarvel", {g_folder + "tarvel"}, environment, {}};
  launch.command_for_shell = [] { return kLaunchCommand; };
  return launch;
}

struct FakeSources : ReportSources {
  explicit FakeSources(const QByteArray& input = {}, std::vector<std::string> environment = {})
      : bytes(input.toStdString()), entries(std::move(environment)) {}
  std::vector<std::string> EnvironmentEntries() override { return entries; }
  bool ReadStdIn(const TextAppend& append) override {
    append(text::LinesOf(bytes));
    return true;
  }
  // The records of the folder, for Changes; their times unknown, so the newest name is newest.
  std::vector<std::string> RecordNames(const std::string& folder) override {
    std::vector<std::string> names;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList({"*_RUN.json"}, QDir::Files)) {
      names.push_back(name.toStdString());
    }
    return names;
  }
  std::optional<std::string> ReadFile(const std::string& path) override {
    std::string read;
    if (platform::ReadWholeFile(path, read) != platform::FileRead::kRead) return std::nullopt;
    return read;
  }
  std::string bytes;
  std::vector<std::string> entries;
};

// How often the settings file was opened since the last call, learnt from the file system.
class OpenCounter {
 public:
  OpenCounter() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, g_folder.c_str(), IN_OPEN) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~OpenCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Watching() const { return fd_ >= 0; }
  int SettingsOpens() {
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0 && std::string(event->name) == "Tarvel.ini") ++opens;
        at += sizeof(inotify_event) + event->len;
      }
    }
    return opens;
  }

 private:
  int fd_;
};

template <typename T>
T* Part(const TMainForm& form, const char* name) {
  return form.findChild<T*>(name);
}

ReportView* Memo(const TMainForm& form) { return Part<ReportView>(form, "LogMemo"); }
QPushButton* ExitButton(const TMainForm& form) { return Part<QPushButton>(form, "B_Exit"); }

// A form over a session of its own, as the program start makes them.
struct SessionForm {
  explicit SessionForm(const QByteArray& input = {}, const std::string& environment = "HOME=/home/me\r\n")
      : session(FakeLaunch(environment), std::make_unique<FakeSources>(input, Entries(environment)), PlaceBeside(g_folder)),
        form(session) {}
  static std::vector<std::string> Entries(const std::string& environment) {
    std::vector<std::string> entries;
    for (size_t at = 0, end; (end = environment.find("\r\n", at)) != std::string::npos; at = end + 2) {
      entries.push_back(environment.substr(at, end - at));
    }
    return entries;
  }
  ReportSession session;
  TMainForm form;
};

// Shows the form and waits until its start timer has run the report and the window has taken
// what the run handed over.
bool ShowAndRun(SessionForm& started) {
  TMainForm& form = started.form;
  form.show();
  if (!QTest::qWaitForWindowActive(&form, kPatience)) return false;
  if (!QTest::qWaitFor([&] { return !Part<QTimer>(form, "StartTimer")->isActive() && !started.session.Running(); },
                       kPatience))
    return false;
  QCoreApplication::sendPostedEvents();
  return true;
}

QRect ToRect(const TWindowBounds& b) { return QRect(b.Left, b.Top, b.Width, b.Height); }

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void layout_data();
  void layout();
  void viewSettings();
  void focusAndTabOrder();
  void exitFocusShownAtFirstPaint();
  void copyAsCommandWindowWide();
  void controlPicturesDrawn();
  void keys_data();
  void keys();
  void placement_data();
  void placement();
  void closingWithoutSaveWindowPos();
  void autoExitStoresNothing();
  void reportInView_data();
  void reportInView();
  void viewText_data();
  void viewText();
  void editStaysInView();
  void findFromAnywhere();
  void saveAsWritesTheReportsBytes();
  void saveAsFailureSaid();
  void settingsReadOnce();
  void statusLineAtTheLeastSize_data();
  void statusLineAtTheLeastSize();
  void insightOffWindowAsBefore();
  void menuBar_data();
  void menuBar();
  void menuBarEntriesAct();
  void changesAtAGlance();
  void editedNoteAndBackToReport();
  void editedNoteBesideTheStatusLine_data();
  void editedNoteBesideTheStatusLine();
  void saveAsStartsAtTheStamp();
};

void MainFormTest::init() {
  std::remove(SettingsPath().c_str());
  const QDir folder(QString::fromStdString(g_folder));
  for (const QString& name : folder.entryList({"*.txt"}, QDir::Files)) QFile::remove(folder.filePath(name));
}

void MainFormTest::cleanup() {
  QApplication::restoreOverrideCursor();
  std::remove(SettingsPath().c_str());
}

void MainFormTest::layout_data() {
  QTest::addColumn<QSize>("size");
  QTest::newRow("as created") << QSize();
  QTest::newRow("wider") << QSize(700, 300);
  QTest::newRow("narrow and tall") << QSize(200, 500);
}

void MainFormTest::layout() {
  QFETCH(QSize, size);
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  if (size.isValid()) {
    form.resize(size);
    QTRY_COMPARE_WITH_TIMEOUT(form.size(), size, kPatience);
  }
  const int w = form.width();
  const int h = form.height();
  QCOMPARE(Part<QFrame>(form, "Panel1")->geometry(), QRect(0, h - 41, w, 41));
  QCOMPARE(ExitButton(form)->parentWidget(), Part<QFrame>(form, "Panel1"));
  QCOMPARE(ExitButton(form)->geometry(), QRect(8, 8, 75, 25));
  QCOMPARE(ExitButton(form)->text(), QString("E&xit"));
  QCOMPARE(Memo(form)->geometry(), QRect(0, 0, w, h - 41));
}

void MainFormTest::viewSettings() {
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  QCOMPARE(form.windowTitle(), QString("Tarvel - Lumedra - V0.2 - Copyright (c) 2026 Lumedra"));
  QCOMPARE(QCoreApplication::applicationName(), QString("Tarvel V0.2"));
  QCOMPARE(QString(kApplicationTitle), QString("Tarvel V0.2"));
  QVERIFY(form.windowIcon().availableSizes().contains(QSize(32, 32)));

  const QFontMetrics metrics(Memo(form)->font());
  QCOMPARE(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W'));
  QCOMPARE(QFontInfo(Memo(form)->font()).pointSize(), 10);
  QCOMPARE(Memo(form)->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(Memo(form)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // Word wrap at the view's width: a long line takes rows, no break is added to its text.
  QByteArray words;
  for (int i = 0; i < 200; ++i) words += "word ";
  Memo(form)->SetReport(std::string_view(words.constData(), static_cast<size_t>(words.size())));
  QVERIFY(Memo(form)->RowsOf(0) > 10);
  QCOMPARE(Memo(form)->horizontalScrollBar()->maximum(), 0);
  QCOMPARE(Memo(form)->Text(), QString::fromLatin1(words));
}

void MainFormTest::focusAndTabOrder() {
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  QCOMPARE(QApplication::focusWidget(), ExitButton(form));
  QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), Memo(form));
  QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), ExitButton(form));
  QTest::keyClick(form.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(QApplication::focusWidget(), Memo(form));
  QVERIFY(form.isVisible());
}

// The style draws Exit's focus from the first paint, as after Tab: the button looks different
// with the focus than with the focus moved away.
void MainFormTest::exitFocusShownAtFirstPaint() {
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  QCOMPARE(QApplication::focusWidget(), ExitButton(form));
  const QImage focused = ExitButton(form)->grab().toImage();
  Memo(form)->setFocus(Qt::OtherFocusReason);
  QTRY_COMPARE(QApplication::focusWidget(), Memo(form));
  QVERIFY(ExitButton(form)->grab().toImage() != focused);
}

// Ctrl+Shift+C at once, with the focus still on Exit: the command is on the clipboard, with no
// insight key switched on.
void MainFormTest::copyAsCommandWindowWide() {
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  QCOMPARE(QApplication::focusWidget(), ExitButton(form));
  QApplication::clipboard()->setText("old");
  QTest::keyClick(form.windowHandle(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  // Text or, when the command is not UTF-8, its bytes.
  auto copied = [] {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data != nullptr ? data->data("text/plain") : QByteArray();
  };
  QTRY_VERIFY(copied() != "old");
  QCOMPARE(copied(), QByteArray::fromStdString(kLaunchCommand));
  QVERIFY(form.isVisible());
}

// Each control character shows as a picture of its own: were the view's fonts without them,
// every one would be the same empty box.
void MainFormTest::controlPicturesDrawn() {
  WriteSettings("[LogTo]\nScreen=0\n");
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  QMap<QByteArray, QString> seen;  // a picture's pixels, and the byte shown so
  for (int c = 0; c < 0x20; ++c) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    const std::string byte(1, static_cast<char>(c));
    Memo(form)->SetReport(byte);
    QCoreApplication::processEvents();
    const QImage image = Memo(form)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QByteArray pixels(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    const QString name = QString("0x%1").arg(c, 2, 16, QChar('0'));
    QVERIFY2(!seen.contains(pixels), qPrintable(name + " looks the same as " + seen.value(pixels)));
    seen.insert(pixels, name);
  }
}

void MainFormTest::keys_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<bool>("closes");
  QTest::addColumn<QString>("typed");

  QTest::newRow("Enter on Exit") << "B_Exit" << int(Qt::Key_Return) << 0 << true << "";
  QTest::newRow("keypad Enter on Exit") << "B_Exit" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << "";
  QTest::newRow("Space on Exit") << "B_Exit" << int(Qt::Key_Space) << 0 << true << "";
  QTest::newRow("x on Exit") << "B_Exit" << int(Qt::Key_X) << 0 << true << "";
  QTest::newRow("Alt+X on Exit") << "B_Exit" << int(Qt::Key_X) << int(Qt::AltModifier) << true << "";
  QTest::newRow("Escape on Exit") << "B_Exit" << int(Qt::Key_Escape) << 0 << false << "";
  QTest::newRow("other letter on Exit") << "B_Exit" << int(Qt::Key_A) << 0 << false << "";
  QTest::newRow("Enter in view") << "LogMemo" << int(Qt::Key_Return) << 0 << false << "\n";
  QTest::newRow("x in view") << "LogMemo" << int(Qt::Key_X) << 0 << false << "x";
  QTest::newRow("Space in view") << "LogMemo" << int(Qt::Key_Space) << 0 << false << " ";
  QTest::newRow("Escape in view") << "LogMemo" << int(Qt::Key_Escape) << 0 << false << "";
  QTest::newRow("Alt+X in view") << "LogMemo" << int(Qt::Key_X) << int(Qt::AltModifier) << true << "";
}

void MainFormTest::keys() {
  QFETCH(QString, focus);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(bool, closes);
  QFETCH(QString, typed);

  // An empty view, so that what a key types is all there is.
  WriteSettings("[General]\nSaveWindowPos=1\n[LogTo]\nScreen=0\n");
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  auto* target = form.findChild<QWidget*>(focus);
  QVERIFY(target);
  target->setFocus(Qt::OtherFocusReason);
  QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), target, kPatience);

  QTest::keyClick(form.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  if (closes) {
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), kPatience);
    QCOMPARE(ToRect(StoredBounds()), form.frameGeometry());
  } else {
    QCoreApplication::processEvents();
    // A press still animating would close the window a moment later.
    QVERIFY(!ExitButton(form)->isDown());
    QVERIFY(form.isVisible());
    QCOMPARE(ReadSettings().find("[WindowPos]"), std::string::npos);
  }
  QCOMPARE(Memo(form)->Text(), typed);
}

// The offscreen platform's screen is 800 x 800, all of it available.
void MainFormTest::placement_data() {
  QTest::addColumn<QByteArray>("stored");
  QTest::addColumn<QRect>("expected");

  QTest::newRow("defaults") << QByteArray() << QRect(165, 165, 470, 470);
  QTest::newRow("stored size, stored position ignored")
      << QByteArray("[WindowPos]\nTop=3\nLeft=4\nHeight=400\nWidth=600\n") << QRect(100, 200, 600, 400);
  QTest::newRow("odd free space rounds down")
      << QByteArray("[WindowPos]\nHeight=471\nWidth=333\n") << QRect(233, 164, 333, 471);
  QTest::newRow("larger than the screen: cut to it, title bar in reach")
      << QByteArray("[WindowPos]\nHeight=5000\nWidth=4000\n") << QRect(0, 0, 800, 800);
  // An empty expected rectangle: the least size the window takes, centred.
  QTest::newRow("zero width, tiny height: raised to the least size first")
      << QByteArray("[WindowPos]\nHeight=5\nWidth=0\n") << QRect();
  QTest::newRow("negative size") << QByteArray("[WindowPos]\nHeight=-300\nWidth=-1\n") << QRect();
  QTest::newRow("all bits set") << QByteArray("[WindowPos]\nHeight=$FFFFFFFF\nWidth=$FFFFFFFF\n") << QRect();
}

void MainFormTest::placement() {
  QFETCH(QByteArray, stored);
  QFETCH(QRect, expected);
  QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));

  WriteSettings("[General]\nSaveWindowPos=1\n" + stored.toStdString());
  {
    SessionForm started;
    TMainForm& form = started.form;
    QVERIFY(ShowAndRun(started));
    if (expected.isEmpty()) {
      const QSize least_client = form.minimumSize().expandedTo(form.minimumSizeHint());
      QVERIFY(least_client.width() > 0 && least_client.height() > 41);
      const QSize least = least_client + (form.frameGeometry().size() - form.size());
      expected = QRect(QPoint((800 - least.width()) / 2, (800 - least.height()) / 2), least);
    }
    QCOMPARE(form.frameGeometry(), expected);
    // Exit whole inside the window.
    const QRect exit_button(ExitButton(form)->mapTo(&form, QPoint()), ExitButton(form)->size());
    QVERIFY2(form.rect().contains(exit_button), qPrintable(QString("Exit at %1,%2").arg(exit_button.x()).arg(exit_button.y())));
    QVERIFY(form.close());
  }
  QCOMPARE(ToRect(StoredBounds()), expected);

  // What was stored brings back the same window.
  SessionForm started_again;
  TMainForm& again = started_again.form;
  QVERIFY(ShowAndRun(started_again));
  QCOMPARE(again.frameGeometry(), expected);
}

void MainFormTest::closingWithoutSaveWindowPos() {
  const std::string ini = "[General]\r\nSaveWindowPos=0\r\n[WindowPos]\r\nWidth=300\r\n";
  WriteSettings(ini);
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  form.move(form.pos() + QPoint(10, 10));
  QVERIFY(form.close());
  QCOMPARE(ReadSettings(), ini);
}

void MainFormTest::autoExitStoresNothing() {
  const std::string ini = "[General]\nAutoExit=1\nSaveWindowPos=1\n";
  WriteSettings(ini);
  SessionForm started;
  TMainForm& form = started.form;
  form.show();
  QTimer guard;
  guard.setSingleShot(true);
  connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(kPatience);
  // The run ends the event loop by itself, leaving the window as it is.
  QCOMPARE(QApplication::exec(), 0);
  QVERIFY(form.isVisible());
  QCOMPARE(ReadSettings(), ini);
}

void MainFormTest::reportInView_data() {
  QTest::addColumn<QByteArray>("settings");
  QTest::addColumn<QByteArray>("input");
  QTest::addColumn<QString>("shown");

  const QByteArray input("before\0after\xff end\nline \xc3\xa4\r\n", 27);
  QTest::newRow("NUL and undecodable bytes")
      << QByteArray() << input
      << QString::fromUtf8(u8"* StdIn:\nbefore\u2400after\uFFFD end\nline ä\n");
  QTest::newRow("screen off") << QByteArray("[LogTo]\nScreen=0\n") << input << QString();
}

void MainFormTest::reportInView() {
  QFETCH(QByteArray, settings);
  QFETCH(QByteArray, input);
  QFETCH(QString, shown);

  WriteSettings(settings.toStdString());
  SessionForm started(input);
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  const QString text = Memo(form)->Text();
  if (shown.isEmpty()) {
    QCOMPARE(text, QString());
  } else {
    QVERIFY2(text.startsWith("* Commandline: "), qPrintable(text.left(80)));
    QVERIFY2(text.endsWith(shown), qPrintable(text.right(80)));
  }
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void MainFormTest::viewText_data() {
  QTest::addColumn<QByteArray>("report");
  QTest::addColumn<QString>("shown");

  QTest::newRow("plain") << QByteArray("abc") << QString("abc");
  QTest::newRow("CR LF is one break") << QByteArray("a\r\nb\r\n") << QString("a\nb\n");
  QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << QString::fromUtf8(u8"a\u2400b");
  QTest::newRow("NUL at both ends") << QByteArray("\0a\0", 3) << QString::fromUtf8(u8"\u2400a\u2400");
  QTest::newRow("undecodable byte") << QByteArray("a\xff" "b") << QString::fromUtf8(u8"a\uFFFDb");
  QTest::newRow("cut sequence at end") << QByteArray("a\xc3") << QString::fromUtf8(u8"a\uFFFD");
  QTest::newRow("UTF-8") << QByteArray("\xc3\xa4\xe2\x82\xac") << QString::fromUtf8(u8"ä€");
  QTest::newRow("outside the BMP") << QByteArray("\xf0\x9f\x98\x80!") << QString::fromUtf8(u8"\U0001F600!");
  // Each byte that is no part of a well-formed sequence is a symbol of its own.
  QTest::newRow("cut sequence before ASCII")
      << QByteArray("\xe2\x82" "a") << QString::fromUtf8(u8"\uFFFD\uFFFDa");
  QTest::newRow("overlong NUL") << QByteArray("\xc0\x80") << QString::fromUtf8(u8"\uFFFD\uFFFD");
  QTest::newRow("encoded surrogate")
      << QByteArray("\xed\xa0\x80") << QString::fromUtf8(u8"\uFFFD\uFFFD\uFFFD");
  QTest::newRow("beyond U+10FFFF")
      << QByteArray("\xf4\x90\x80\x80") << QString::fromUtf8(u8"\uFFFD\uFFFD\uFFFD\uFFFD");
  QTest::newRow("empty") << QByteArray() << QString();
  // Runs of plain ASCII are taken eight bytes at a time: what follows one must still count.
  QTest::newRow("NUL and undecodable bytes after long ASCII runs")
      << QByteArray("abcdefghij\0klmnopqrstu\xff" "vwxyz0123456789\xc3\xa4" "ABCDEFGH", 48)
      << QString::fromUtf8(u8"abcdefghij\u2400klmnopqrstu\uFFFDvwxyz0123456789äABCDEFGH");
  QTest::newRow("NUL as the eighth byte")
      << QByteArray("1234567\0" "89", 10) << QString::fromUtf8(u8"1234567\u240089");
  QTest::newRow("lone CR stays in its line") << QByteArray("a\rb") << QString::fromUtf8(u8"a\u240Db");
  QByteArray many;
  QString many_shown;
  for (size_t i = 0; i < 3 * text::LineIndex::kStride + 5; ++i) {
    many += "line " + QByteArray::number(i) + "\r\n";
    many_shown += "line " + QString::number(i) + "\n";
  }
  QTest::newRow("lines across index checkpoints") << many << many_shown;
}

void MainFormTest::viewText() {
  QFETCH(QByteArray, report);
  QFETCH(QString, shown);
  ReportView view;
  view.SetReport(std::string_view(report.constData(), static_cast<size_t>(report.size())));
  QCOMPARE(view.Text(), shown);
}

// Typing into the view changes what it shows, and no file: not the log just written, nor
// any other in the program's folder.
void MainFormTest::editStaysInView() {
  WriteSettings("[LogTo]\nFile=1\n[SaveToFile]\nStdInput=1\n");
  auto files = [] {
    QMap<QString, QByteArray> contents;
    const QDir dir(QString::fromStdString(g_folder));
    for (const QString& name : dir.entryList(QDir::Files)) {
      QFile file(dir.filePath(name));
      if (file.open(QIODevice::ReadOnly)) contents[name] = file.readAll();
    }
    return contents;
  };
  SessionForm started(QByteArray("line one\nline \0two\xff\n", 19));
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  const auto before = files();
  QVERIFY(std::any_of(before.keyBegin(), before.keyEnd(),
                      [](const QString& n) { return n.endsWith("_LOG.txt"); }));
  const QString shown = Memo(form)->Text();
  const QImage painted = Memo(form)->grab().toImage();

  Memo(form)->setFocus(Qt::OtherFocusReason);
  QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), Memo(form), kPatience);
  QTest::keyClick(form.windowHandle(), Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClicks(Memo(form), "edited ");
  QTest::keyClick(form.windowHandle(), Qt::Key_Return);
  QTest::keyClick(form.windowHandle(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(form.windowHandle(), Qt::Key_Backspace);
  QTest::keyClick(form.windowHandle(), Qt::Key_Backspace);
  QCOMPARE(Memo(form)->Text(), "edited \n" + shown.chopped(2));
  QVERIFY(Memo(form)->grab().toImage() != painted);

  QVERIFY(form.close());
  QCOMPARE(files(), before);
}

// Answers the next modal window that opens (a dialog the test cannot click through) with
// answer, from the event loop, while the call that opened it waits.
void WhenModal(std::function<void(QWidget*)> answer) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      poll->stop();
      poll->deleteLater();
      answer(modal);
    }
  });
  poll->start(20);
}

// Ctrl+F while Exit has the focus opens the find field; typing selects the first match and
// scrolls it into view, F3 and Shift+F3 go on and back, Escape closes the field and gives the
// view the focus, and then is no key of the view's again.
void MainFormTest::findFromAnywhere() {
  WriteSettings("[LogTo]\nScreen=0\n");
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  std::string report;
  for (int i = 0; i < 300; ++i) report += "line " + std::to_string(i) + (i == 40 || i == 250 ? " a Needle\n" : "\n");
  ReportView* memo = Memo(form);
  memo->SetReport(report);
  QCOMPARE(QApplication::focusWidget(), ExitButton(form));
  QLineEdit* field = memo->FindField();
  QVERIFY(!field->isVisible());

  QTest::keyClick(form.windowHandle(), Qt::Key_F, Qt::ControlModifier);
  QTRY_VERIFY_WITH_TIMEOUT(field->isVisible(), kPatience);
  QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field, kPatience);
  QTest::keyClicks(field, "NEEDLE");
  QTRY_VERIFY_WITH_TIMEOUT(!memo->Finding(), kPatience);
  auto selected = [&] { return std::pair{memo->Model().Selection().first.line, memo->SelectedText()}; };
  QCOMPARE(selected(), (std::pair<size_t, QString>{40, "Needle"}));
  QVERIFY(!memo->CharacterRect(memo->Model().Cursor()).isEmpty());

  QTest::keyClick(form.windowHandle(), Qt::Key_F3);
  QTRY_COMPARE_WITH_TIMEOUT(selected(), (std::pair<size_t, QString>{250, "Needle"}), kPatience);
  QVERIFY(!memo->CharacterRect(memo->Model().Cursor()).isEmpty());
  QTest::keyClick(form.windowHandle(), Qt::Key_F3, Qt::ShiftModifier);
  QTRY_COMPARE_WITH_TIMEOUT(selected(), (std::pair<size_t, QString>{40, "Needle"}), kPatience);
  // Enter in the field finds the next one, round past the end.
  QTest::keyClick(field, Qt::Key_Return);
  QTest::keyClick(field, Qt::Key_Return);
  QTRY_COMPARE_WITH_TIMEOUT(selected(), (std::pair<size_t, QString>{40, "Needle"}), kPatience);

  QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
  QTRY_VERIFY_WITH_TIMEOUT(!field->isVisible(), kPatience);
  QCOMPARE(QApplication::focusWidget(), memo);
  QCOMPARE(selected(), (std::pair<size_t, QString>{40, "Needle"}));
  QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  QVERIFY(form.isVisible());
  QVERIFY(!field->isVisible());
  QCOMPARE(memo->Text(), QString::fromStdString(report));  // Enter in the field typed nothing
}

// Ctrl+S, from Exit: the file named gets the report's bytes exactly, whatever was edited in
// the view, and the view keeps its edits.
void MainFormTest::saveAsWritesTheReportsBytes() {
  WriteSettings("[LogTo]\nScreen=0\n");
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  static constexpr char kReport[] = "NUL \0, stray \xff, CR LF\r\nlone CR\r, no break at the end";
  const std::string report(kReport, sizeof kReport - 1);
  ReportView* memo = Memo(form);
  memo->SetReport(report);
  memo->InsertText("typed ");
  const QString edited = memo->Text();
  QVERIFY(edited.startsWith("typed "));
  QTemporaryDir folder;
  const QString path = folder.filePath("saved report.txt");
  QCOMPARE(QApplication::focusWidget(), ExitButton(form));
  // The name as the dialog would give it (the dialog itself is the toolkit's).
  bool asked = false;
  memo->SetSaveNameAsker([&](QWidget* parent) {
    asked = parent == &form;
    return path;
  });
  QTest::keyClick(form.windowHandle(), Qt::Key_S, Qt::ControlModifier);
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), kPatience);
  QVERIFY(asked);
  QFile saved(path);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  QCOMPARE(saved.readAll(), QByteArray::fromStdString(report));
  QCOMPARE(memo->Text(), edited);
  // Written again over the same name by the seam itself: the same bytes.
  QVERIFY(memo->SaveTo(path));
  QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"saved report.txt"});
}

// A file that cannot be written is said in a message box naming it; nothing is left behind.
void MainFormTest::saveAsFailureSaid() {
  ReportView view;
  view.SetReport("abc");
  QTemporaryDir folder;
  const QString path = folder.filePath("no such folder/report.txt");
  QString said;
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box != nullptr);
    said = box->text();
    box->accept();
  });
  QVERIFY(!view.SaveTo(path));
  QVERIFY2(said.contains(path), qPrintable(said));
  QVERIFY(QDir(folder.path()).isEmpty());
}

// One read of the settings file gives both the switches and the placement; nothing opens it
// again until the window closes and stores where it was.
void MainFormTest::settingsReadOnce() {
  WriteSettings("[General]\nSaveWindowPos=1\n[LogTo]\nScreen=0\n[WindowPos]\nHeight=300\nWidth=400\n");
  OpenCounter counter;
  QVERIFY(counter.Watching());
  {
    SessionForm started;
    QVERIFY(ShowAndRun(started));
    QCOMPARE(started.form.frameGeometry().size(), QSize(400, 300));
    QCOMPARE(Memo(started.form)->Text(), QString());
    QCOMPARE(counter.SettingsOpens(), 1);
    QVERIFY(started.form.close());
  }
  QCOMPARE(ToRect(StoredBounds()).size(), QSize(400, 300));
}

// The status line beside Exit at the least size: the program's path gives way, shortened in its
// middle, and the state with its exit code stays whole inside the window; widened, the whole
// line comes back.
void MainFormTest::statusLineAtTheLeastSize_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<QString>("kept");
  QTest::addColumn<bool>("fits");
  const QString path = "/home/someone/projects/a rather long folder/of the build/tools/bin/compiler-wrapper";
  const QString dash = QString::fromUtf8("\u2014");
  QTest::newRow("running") << "Handed on to " + path + " (pid 48213) " + dash + " running" << "running" << true;
  QTest::newRow("ended with an exit code")
      << "Handed on to " + path + " (pid 48213) " + dash + " ended with exit code 255" << "exit code 255" << true;
  QTest::newRow("ended by a signal") << "Handed on to " + path + " (pid 48213) " + dash + " ended by signal 15"
                                     << "signal 15" << true;
  // The reason is wider than the least room: it is said whole, and the edge cuts it.
  QTest::newRow("refused") << "cannot hand on to " + path + ": Permission denied"
                           << "cannot hand on: Permission denied" << false;
}

void MainFormTest::statusLineAtTheLeastSize() {
  QFETCH(QString, line);
  QFETCH(QString, kept);
  QFETCH(bool, fits);
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  form.resize(1, 1);
  QTRY_COMPARE_WITH_TIMEOUT(form.width(), form.minimumWidth(), kPatience);
  const QByteArray bytes = line.toUtf8();
  form.ShowStatus(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  auto* status = Part<QLabel>(form, "StatusLine");
  QVERIFY(status != nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(status->isVisible(), kPatience);
  const QString shown = status->text();
  QVERIFY2(shown.endsWith(kept), qPrintable(shown));
  QVERIFY2(shown != line, qPrintable(shown));
  const int right = status->x() + status->fontMetrics().horizontalAdvance(shown);
  QVERIFY2(!fits || right <= Part<QFrame>(form, "Panel1")->width(), qPrintable(shown));
  QCOMPARE(status->toolTip(), line);
  form.resize(1200, form.height());
  QTRY_COMPARE_WITH_TIMEOUT(status->text(), line, kPatience);
  QCOMPARE(status->toolTip(), QString());
}

namespace {

// The menu bar as its entries read, a menu a line: "&File: &Save As...<TAB>Ctrl+S | ...".
QStringList MenuBarShown(const TMainForm& form) {
  QStringList shown;
  const auto* bar = form.findChild<QMenuBar*>("MenuBar");
  if (bar == nullptr) return shown;
  for (QAction* menu : bar->actions()) {
    QStringList items;
    for (QAction* item : menu->menu()->actions()) items << (item->isSeparator() ? QString("-") : item->text());
    shown << menu->text() + ": " + items.join(" | ");
  }
  return shown;
}

QAction* MenuEntry(const TMainForm& form, const QString& label) {
  for (QAction* action : form.findChildren<QAction*>()) {
    if (action->text().startsWith(label + "\t")) return action;
  }
  return nullptr;
}

// Every file in the form's folder with its bytes.
QMap<QString, QByteArray> FolderFiles() {
  QMap<QString, QByteArray> contents;
  const QDir dir(QString::fromStdString(g_folder));
  for (const QString& name : dir.entryList(QDir::Files)) {
    QFile file(dir.filePath(name));
    if (file.open(QIODevice::ReadOnly)) contents[name] = file.readAll();
  }
  return contents;
}

void RemoveRecords() {
  const QDir folder(QString::fromStdString(g_folder));
  for (const QString& name : folder.entryList({"*.json", "*.txt"}, QDir::Files)) QFile::remove(folder.filePath(name));
}

// The stamp of the one log file in the folder.
QString LogStamp() {
  const QStringList logs = QDir(QString::fromStdString(g_folder)).entryList({"*_LOG.txt"}, QDir::Files, QDir::Name);
  return logs.isEmpty() ? QString() : logs.last().chopped(int(sizeof "_LOG.txt" - 1));
}

// The message of the box SaveTo opens for path, which it fails to write.
QString SaveRefusal(ReportView& view, const QString& path) {
  QString said;
  WhenModal([&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      said = box->text();
      box->accept();
    }
  });
  if (view.SaveTo(path)) return "saved";
  return said;
}

}  // namespace

// With no insight key the window is as it always was: no menu bar, no glance, no note after
// an edit, and Save as's failure in its old words.
void MainFormTest::insightOffWindowAsBefore() {
  WriteSettings("[LogTo]\nFile=1\n[SaveToFile]\nParams=1\n");
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  QCOMPARE(form.findChild<QMenuBar*>(), nullptr);
  QCOMPARE(form.findChild<QFrame*>("ChangesGlance"), nullptr);
  QCOMPARE(Memo(form)->geometry(), QRect(0, 0, form.width(), form.height() - 41));
  Memo(form)->setFocus(Qt::OtherFocusReason);
  QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), Memo(form), kPatience);
  QTest::keyClicks(Memo(form), "typed");
  QVERIFY(Memo(form)->ShowsEdits());
  QCOMPARE(form.findChild<QLabel*>("EditedNote"), nullptr);
  // Ctrl+R is no key of this window's: the edit stays.
  QTest::keyClick(form.windowHandle(), Qt::Key_R, Qt::ControlModifier);
  QVERIFY(Memo(form)->Text().startsWith("typed"));
  QTemporaryDir folder;
  const QString path = folder.filePath("missing/report.txt");
  QCOMPARE(SaveRefusal(*Memo(form), path), "The report could not be saved as " + path + ".");
}

void MainFormTest::menuBar_data() {
  QTest::addColumn<QByteArray>("settings");
  QTest::newRow("[Report] Context") << QByteArray("[Report]\nContext=1\n");
  QTest::newRow("[Report] Changes") << QByteArray("[Report]\nChanges=1\n");
  QTest::newRow("[SaveToFile] Context") << QByteArray("[SaveToFile]\nContext=1\n");
  QTest::newRow("[SaveToFile] Record") << QByteArray("[SaveToFile]\nRecord=1\n");
}

// Any insight key gives the menu bar, each entry with its key; the view and the Exit bar below it.
void MainFormTest::menuBar() {
  QFETCH(QByteArray, settings);
  RemoveRecords();
  WriteSettings(settings.toStdString());
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  QCOMPARE(MenuBarShown(form), (QStringList{
                                   "&File: &Save As...\tCtrl+S | Copy as co&mmand\tCtrl+Shift+C | - | E&xit\tAlt+X",
                                   "&Edit: &Copy\tCtrl+C | Select &All\tCtrl+A | - | &Find...\tCtrl+F | - | "
                                   "&Back to the report\tCtrl+R",
                                   "&View: &Journal\tCtrl+J | Go to &Changes\tCtrl+G",
                               }));
  const auto* bar = form.findChild<QMenuBar*>("MenuBar");
  QVERIFY(bar->isVisible());
  const QRect view = Memo(form)->geometry();
  QVERIFY2(view.top() >= bar->geometry().bottom(), qPrintable(QString::number(view.top())));
  QCOMPARE(Part<QFrame>(form, "Panel1")->geometry(), QRect(0, form.height() - 41, form.width(), 41));
  QCOMPARE(QApplication::focusWidget(), ExitButton(form));
  // Alt+X still ends it, with a menu bar beside it.
  QTest::keyClick(form.windowHandle(), Qt::Key_X, Qt::AltModifier);
  QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), kPatience);
}

// The entries do what the keys and the context menu do.
void MainFormTest::menuBarEntriesAct() {
  WriteSettings("[Report]\nContext=1\n");
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  ReportView* memo = Memo(form);
  memo->SetReport("one\ntwo");
  QVERIFY(MenuEntry(form, "Select &All"));
  MenuEntry(form, "Select &All")->trigger();
  QCOMPARE(memo->SelectedText(), QString("one\ntwo"));
  QApplication::clipboard()->setText("old");
  MenuEntry(form, "&Copy")->trigger();
  QCOMPARE(QApplication::clipboard()->text(), QString("one\ntwo"));
  MenuEntry(form, "Copy as co&mmand")->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text(), QString::fromStdString(kLaunchCommand), kPatience);
  MenuEntry(form, "&Find...")->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(memo->FindField()->isVisible(), kPatience);
  MenuEntry(form, "&Journal")->trigger();
  QVERIFY(form.isVisible());
  // Without a Changes section there is nothing to go to.
  QMenu* view_menu = form.findChild<QMenuBar*>("MenuBar")->actions().at(2)->menu();
  emit view_menu->aboutToShow();
  QVERIFY(!MenuEntry(form, "Go to &Changes")->isEnabled());
  MenuEntry(form, "E&xit")->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), kPatience);
}

// With Changes, the first screen names what differs from the launch before, above the report;
// Go to Changes brings the section to the top. The report, its file and its bytes in the
// view are those of a window without the glance.
void MainFormTest::changesAtAGlance() {
  RemoveRecords();
  WriteSettings("[LogTo]\nFile=1\n[Report]\nChanges=1\n");
  // Enough entries that the section starts below the first screen.
  std::string entries;
  for (int i = 0; i < 60; ++i) entries += "VARIABLE_" + std::to_string(i) + "=value\r\n";
  {
    SessionForm first({}, "HOME=/home/me\r\n" + entries);
    QVERIFY(ShowAndRun(first));
    const auto* text = first.form.findChild<QLabel*>("ChangesGlanceText");
    QVERIFY(text != nullptr && text->isVisible());
    QCOMPARE(text->text(), QString("Compared with: none (no earlier launch record)"));
    QVERIFY(first.form.close());
  }
  const QMap<QString, QByteArray> before = FolderFiles();
  QByteArray input;
  for (int i = 0; i < 100; ++i) input += "input line\n";
  SessionForm second(input, "HOME=/home/you\r\nLANG=C\r\n" + entries);
  TMainForm& form = second.form;
  QVERIFY(ShowAndRun(second));
  const auto* glance = form.findChild<QFrame*>("ChangesGlance");
  QVERIFY(glance != nullptr && glance->isVisible());
  QVERIFY(glance->geometry().bottom() < Memo(form)->geometry().top());
  const QStringList lines = form.findChild<QLabel*>("ChangesGlanceText")->text().split('\n');
  QVERIFY2(lines.size() == 4, qPrintable(lines.join(" / ")));
  QVERIFY2(QRegularExpression("^Compared with: \\d{8}_\\d{6}_\\d{3}_RUN\\.json").match(lines[0]).hasMatch(),
           qPrintable(lines[0]));
  QCOMPARE(lines.mid(1), (QStringList{"+LANG=C", "~HOME: /home/me -> /home/you", "~StdIn: empty -> 100 lines, 1200 bytes"}));

  // Not one byte of the report is the glance's: the view holds the log file's bytes.
  QString log;
  for (const QString& name : FolderFiles().keys()) {
    if (!before.contains(name) && name.endsWith("_LOG.txt")) log = name;
  }
  QVERIFY(!log.isEmpty());
  const std::string_view shown = Memo(form)->Model().Lines().Original();
  QCOMPARE(QByteArray(shown.data(), qsizetype(shown.size())), FolderFiles().value(log));
  QVERIFY(!FolderFiles().value(log).contains("Go to Changes"));

  const QStringList report = Memo(form)->Text().split('\n');
  const auto title = static_cast<size_t>(report.indexOf("* Changes:"));
  QVERIFY(title > 0 && Memo(form)->Top().line == 0);
  Part<QPushButton>(form, "GoToChanges")->click();
  QCOMPARE(Memo(form)->Top().line, title);
  QCOMPARE(QApplication::focusWidget(), Memo(form));
  Memo(form)->ScrollTo({0, 0});
  QTest::keyClick(form.windowHandle(), Qt::Key_G, Qt::ControlModifier);
  QCOMPARE(Memo(form)->Top().line, title);
}

// An edit is said beside Exit, at the bar's right end; the report back (Ctrl+R, or an edit
// undone by hand) takes the note away. No file changes.
void MainFormTest::editedNoteAndBackToReport() {
  WriteSettings("[LogTo]\nFile=1\n[Report]\nContext=1\n");
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  const QMap<QString, QByteArray> files = FolderFiles();
  ReportView* memo = Memo(form);
  const QString report = memo->Text();
  auto* note = form.findChild<QLabel*>("EditedNote");
  QVERIFY(note != nullptr && !note->isVisible());
  memo->setFocus(Qt::OtherFocusReason);
  QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), memo, kPatience);

  QTest::keyClicks(memo, "x");
  QTRY_VERIFY_WITH_TIMEOUT(note->isVisible(), kPatience);
  QCOMPARE(note->text(), QString::fromUtf8(view::kEditedNote.data(), qsizetype(view::kEditedNote.size())));
  QCOMPARE(note->parentWidget(), Part<QFrame>(form, "Panel1"));
  QVERIFY(note->geometry().left() > ExitButton(form)->geometry().right());
  QVERIFY(note->geometry().right() < form.width());
  QTest::keyClick(form.windowHandle(), Qt::Key_Backspace);
  QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), kPatience);
  QCOMPARE(memo->Text(), report);

  QTest::keyClicks(memo, "yz");
  QTest::keyClick(form.windowHandle(), Qt::Key_Return);
  QVERIFY(note->isVisible());
  QVERIFY(memo->Text() != report);
  QTest::keyClick(form.windowHandle(), Qt::Key_R, Qt::ControlModifier);
  QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), kPatience);
  QCOMPARE(memo->Text(), report);
  // Cut, then Edit > Back to the report.
  memo->SelectAll();
  QTest::keyClick(form.windowHandle(), Qt::Key_X, Qt::ControlModifier);
  QVERIFY(note->isVisible());
  MenuEntry(form, "&Back to the report")->trigger();
  QCOMPARE(memo->Text(), report);
  QVERIFY(!note->isVisible());
  QVERIFY(form.close());
  QCOMPARE(FolderFiles(), files);
}

// A hand-on's line and the note share the bar's end: the note gives way (shorter words, at
// last none) before the state would, and the line ends left of the note. Back to the report,
// the line has its room again.
void MainFormTest::editedNoteBesideTheStatusLine_data() {
  QTest::addColumn<QString>("state");
  QTest::addColumn<QString>("kept");
  QTest::addColumn<bool>("least");
  const QString running = QString::fromUtf8("\u2014 running");
  const QString ended = QString::fromUtf8("\u2014 ended with exit code 42");
  QTest::newRow("running, default size") << running << "running" << false;
  QTest::newRow("ended, default size") << ended << "exit code 42" << false;
  QTest::newRow("running, least size") << running << "running" << true;
  QTest::newRow("ended, least size") << ended << "exit code 42" << true;
}

void MainFormTest::editedNoteBesideTheStatusLine() {
  QFETCH(QString, state);
  QFETCH(QString, kept);
  QFETCH(bool, least);
  WriteSettings("[Report]\nContext=1\n");
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  if (least) {
    form.resize(1, 1);
    QTRY_COMPARE_WITH_TIMEOUT(form.width(), form.minimumWidth(), kPatience);
  }
  const QString line = "Handed on to /tmp/run-folder/of-the-stand-in/shell (pid 48213) " + state;
  const QByteArray bytes = line.toUtf8();
  form.ShowStatus(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  auto* status = Part<QLabel>(form, "StatusLine");
  QVERIFY(status != nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(status->isVisible(), kPatience);
  const QString alone = status->text();

  ReportView* memo = Memo(form);
  memo->setFocus(Qt::OtherFocusReason);
  QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), memo, kPatience);
  QTest::keyClicks(memo, "ab");
  auto* note = Part<QLabel>(form, "EditedNote");
  QTRY_VERIFY_WITH_TIMEOUT(note->isVisible(), kPatience);
  const QString shown = status->text();
  QVERIFY2(shown.endsWith(kept), qPrintable(shown));
  const int line_right = status->x() + status->fontMetrics().horizontalAdvance(shown);
  QVERIFY2(line_right <= Part<QFrame>(form, "Panel1")->width(), qPrintable(shown));
  const QStringList forms = {QString::fromUtf8(view::kEditedNote.data(), qsizetype(view::kEditedNote.size())),
                             "Edited (Ctrl+R)", "Edited"};
  if (!least) QVERIFY2(forms.contains(note->text()), qPrintable(note->text()));
  if (!note->text().isEmpty()) {
    QVERIFY2(forms.contains(note->text()), qPrintable(note->text()));
    QVERIFY2(line_right < note->x(), qPrintable(shown + " | " + note->text()));
    QVERIFY(note->geometry().right() < form.width());
    QVERIFY(note->fontMetrics().horizontalAdvance(note->text()) <= note->width());
  }
  QTest::keyClick(form.windowHandle(), Qt::Key_R, Qt::ControlModifier);
  QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), kPatience);
  QCOMPARE(status->text(), alone);
  QVERIFY(form.close());
}

// Save as starts in the output folder with a name made from the run's stamp; a failure says
// why in the system's words.
void MainFormTest::saveAsStartsAtTheStamp() {
  RemoveRecords();
  WriteSettings("[LogTo]\nFile=1\n[SaveToFile]\nRecord=1\n");
  SessionForm started;
  TMainForm& form = started.form;
  QVERIFY(ShowAndRun(started));
  QString folder;
  QStringList chosen;
  WhenModal([&](QWidget* modal) {
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      folder = dialog->directory().absolutePath();
      chosen = dialog->selectedFiles();
      dialog->reject();
    } else {
      modal->close();
    }
  });
  QTest::keyClick(form.windowHandle(), Qt::Key_S, Qt::ControlModifier);
  QTRY_VERIFY_WITH_TIMEOUT(!folder.isEmpty(), kPatience);
  const QString stamp = LogStamp();
  QVERIFY(!stamp.isEmpty());
  QCOMPARE(folder + "/", QString::fromStdString(g_folder));
  QCOMPARE(chosen, QStringList{QString::fromStdString(g_folder) + stamp + "_report.txt"});

  QTemporaryDir elsewhere;
  const QString missing = elsewhere.filePath("missing/report.txt");
  QCOMPARE(SaveRefusal(*Memo(form), missing),
           "The report could not be saved as " + missing + ": No such file or directory.");
  const QString taken = elsewhere.filePath("taken");
  QVERIFY(QDir(elsewhere.path()).mkdir("taken"));
  QCOMPARE(SaveRefusal(*Memo(form), taken), "The report could not be saved as " + taken + ": Is a directory.");
  QVERIFY(Memo(form)->SaveTo(elsewhere.filePath("saved.txt")));
}

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  g_folder = folder.path().toStdString() + "/";
  MainFormTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_form_test.moc"
