// The main window in process, on the offscreen platform: layout, focus, keys, placement,
// what closing stores, and the report as the view shows it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include "app/report_view.h"
#include "app/tarvel_main.h"
#include "config/config.h"
#include "config/window_pos.h"
#include "platform/file_io.h"
#include "platform/process_start.h"

namespace {

constexpr char kCopyDirVariable[] = "TARVEL_FORM_TEST_DIR";
constexpr char kCaption[] = "Tarvel - Lumedra - V0.2 - Copyright (c) 2026 Lumedra";

std::string SettingsPath() { return GetConfigFileName(); }

void WriteSettings(const std::string& ini) { platform::WriteWholeFile(SettingsPath(), ini); }

std::string ReadSettings() {
  std::string bytes;
  platform::ReadWholeFile(SettingsPath(), bytes);
  return bytes;
}

TWindowBounds StoredBounds() {
  TWindowBounds bounds;
  ReadWindowPosFrom(SettingsPath(), bounds, -1, -1, -1, -1);
  return bounds;
}

// The report run reads standard input: give it these bytes instead of the test's own input.
void SetStdIn(const QByteArray& bytes) {
  const std::string path = platform::ExecutableDirectory() + "stdin.bin";
  platform::WriteWholeFile(path, std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd > STDIN_FILENO) {
    dup2(fd, STDIN_FILENO);
    close(fd);
  }
}

// Shows the form and waits until its start timer has run the report.
bool ShowAndRun(TMainForm& form) {
  form.show();
  if (!QTest::qWaitForWindowActive(&form)) return false;
  return QTest::qWaitFor([&] { return !form.StartTimer->isActive(); });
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
};

void MainFormTest::init() {
  std::remove(SettingsPath().c_str());
  SetStdIn({});
  Config = TConfig{};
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
  TMainForm form;
  QVERIFY(ShowAndRun(form));
  if (size.isValid()) {
    form.resize(size);
    QTRY_COMPARE(form.size(), size);
  }
  const int w = form.width();
  const int h = form.height();
  QCOMPARE(form.Panel1->geometry(), QRect(0, h - 41, w, 41));
  QCOMPARE(form.B_Exit->parentWidget(), form.Panel1);
  QCOMPARE(form.B_Exit->geometry(), QRect(8, 8, 75, 25));
  QCOMPARE(form.B_Exit->text(), QString("E&xit"));
  QCOMPARE(form.LogMemo->geometry(), QRect(0, 0, w, h - 41));
}

void MainFormTest::viewSettings() {
  TMainForm form;
  QVERIFY(ShowAndRun(form));
  QCOMPARE(form.windowTitle(), QString(kCaption));
  QCOMPARE(QCoreApplication::applicationName(), QString("Tarvel V0.2"));
  QVERIFY(form.windowIcon().availableSizes().contains(QSize(32, 32)));

  const QFontMetrics metrics(form.LogMemo->font());
  QCOMPARE(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W'));
  QCOMPARE(QFontInfo(form.LogMemo->font()).pointSize(), 10);
  QCOMPARE(form.LogMemo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(form.LogMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // Word wrap at the view's width: a long line takes rows, no break is added to its text.
  QByteArray words;
  for (int i = 0; i < 200; ++i) words += "word ";
  form.LogMemo->SetReport(std::string_view(words.constData(), static_cast<size_t>(words.size())));
  QVERIFY(form.LogMemo->RowsOf(0) > 10);
  QCOMPARE(form.LogMemo->horizontalScrollBar()->maximum(), 0);
  QCOMPARE(form.LogMemo->Text(), QString::fromLatin1(words));
}

void MainFormTest::focusAndTabOrder() {
  TMainForm form;
  QVERIFY(ShowAndRun(form));
  QCOMPARE(QApplication::focusWidget(), form.B_Exit);
  QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), form.LogMemo);
  QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), form.B_Exit);
  QTest::keyClick(form.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(QApplication::focusWidget(), form.LogMemo);
  QVERIFY(form.isVisible());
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
  TMainForm form;
  QVERIFY(ShowAndRun(form));
  auto* target = form.findChild<QWidget*>(focus);
  QVERIFY(target);
  target->setFocus(Qt::OtherFocusReason);
  QTRY_COMPARE(QApplication::focusWidget(), target);

  QTest::keyClick(form.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  if (closes) {
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(ToRect(StoredBounds()), form.frameGeometry());
  } else {
    QCoreApplication::processEvents();
    // A press still animating would close the window a moment later.
    QVERIFY(!form.B_Exit->isDown());
    QVERIFY(form.isVisible());
    QCOMPARE(ReadSettings().find("[WindowPos]"), std::string::npos);
  }
  QCOMPARE(form.LogMemo->Text(), typed);
}

void MainFormTest::placement_data() {
  QTest::addColumn<QByteArray>("stored");
  QTest::addColumn<QSize>("outer");

  QTest::newRow("defaults") << QByteArray() << QSize(470, 470);
  QTest::newRow("stored size, stored position ignored")
      << QByteArray("[WindowPos]\nTop=3\nLeft=4\nHeight=400\nWidth=600\n") << QSize(600, 400);
  QTest::newRow("odd free space rounds down")
      << QByteArray("[WindowPos]\nHeight=471\nWidth=333\n") << QSize(333, 471);
  QTest::newRow("larger than the screen")
      << QByteArray("[WindowPos]\nHeight=5000\nWidth=4000\n") << QSize(4000, 5000);
}

void MainFormTest::placement() {
  QFETCH(QByteArray, stored);
  QFETCH(QSize, outer);

  WriteSettings("[General]\nSaveWindowPos=1\n" + stored.toStdString());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect expected(screen.x() + std::max(0, (screen.width() - outer.width()) / 2),
                       screen.y() + std::max(0, (screen.height() - outer.height()) / 2),
                       outer.width(), outer.height());
  {
    TMainForm form;
    QVERIFY(ShowAndRun(form));
    QCOMPARE(form.frameGeometry(), expected);
    QVERIFY(form.close());
  }
  QCOMPARE(ToRect(StoredBounds()), expected);

  // What was stored brings back the same window.
  TMainForm again;
  QVERIFY(ShowAndRun(again));
  QCOMPARE(again.frameGeometry(), expected);
}

void MainFormTest::closingWithoutSaveWindowPos() {
  const std::string ini = "[General]\r\nSaveWindowPos=0\r\n[WindowPos]\r\nWidth=300\r\n";
  WriteSettings(ini);
  TMainForm form;
  QVERIFY(ShowAndRun(form));
  form.move(form.pos() + QPoint(10, 10));
  QVERIFY(form.close());
  QCOMPARE(ReadSettings(), ini);
}

void MainFormTest::autoExitStoresNothing() {
  const std::string ini = "[General]\nAutoExit=1\nSaveWindowPos=1\n";
  WriteSettings(ini);
  TMainForm form;
  form.show();
  QTimer guard;
  guard.setSingleShot(true);
  connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(20000);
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
  SetStdIn(input);
  TMainForm form;
  QVERIFY(ShowAndRun(form));
  const QString text = form.LogMemo->Text();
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
  QTest::newRow("lone CR stays in its line") << QByteArray("a\rb") << QString("a\rb");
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
// any other beside the executable.
void MainFormTest::editStaysInView() {
  WriteSettings("[LogTo]\nFile=1\n[SaveToFile]\nStdInput=1\n");
  SetStdIn(QByteArray("line one\nline \0two\xff\n", 19));
  auto files = [] {
    QMap<QString, QByteArray> contents;
    const QDir dir(QString::fromStdString(platform::ExecutableDirectory()));
    for (const QString& name : dir.entryList(QDir::Files)) {
      QFile file(dir.filePath(name));
      if (file.open(QIODevice::ReadOnly)) contents[name] = file.readAll();
    }
    return contents;
  };
  TMainForm form;
  QVERIFY(ShowAndRun(form));
  const auto before = files();
  QVERIFY(std::any_of(before.keyBegin(), before.keyEnd(),
                      [](const QString& n) { return n.endsWith("_LOG.txt"); }));
  const QString shown = form.LogMemo->Text();
  const QImage painted = form.LogMemo->grab().toImage();

  form.LogMemo->setFocus(Qt::OtherFocusReason);
  QTRY_COMPARE(QApplication::focusWidget(), form.LogMemo);
  QTest::keyClick(form.windowHandle(), Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClicks(form.LogMemo, "edited ");
  QTest::keyClick(form.windowHandle(), Qt::Key_Return);
  QTest::keyClick(form.windowHandle(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(form.windowHandle(), Qt::Key_Backspace);
  QTest::keyClick(form.windowHandle(), Qt::Key_Backspace);
  QCOMPARE(form.LogMemo->Text(), "edited \n" + shown.chopped(2));
  QVERIFY(form.LogMemo->grab().toImage() != painted);

  QVERIFY(form.close());
  QCOMPARE(files(), before);
}

namespace {

// The form keeps its settings beside the executable: the tests run from a private copy so
// that the settings file they write is their own. Returns only when that fails.
int RunFromCopy(char** argv) {
  char dir[] = "/tmp/tarvel-form-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  const std::string copy = std::string(dir) + "/tarvel_form_tests";
  std::string bytes;
  if (!platform::ReadWholeFile(platform::ReadExecutablePath(), bytes) ||
      !platform::WriteWholeFile(copy, bytes) || chmod(copy.c_str(), 0755) != 0) {
    return 1;
  }
  setenv(kCopyDirVariable, dir, 1);
  execv(copy.c_str(), argv);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* copy_dir = std::getenv(kCopyDirVariable);
  if (copy_dir == nullptr) return RunFromCopy(argv);
  const QString dir = QString::fromLocal8Bit(copy_dir);
  unsetenv(kCopyDirVariable);

  // Started without standard input, the first file opened would become it, and SetStdIn
  // would then replace that file.
  if (fcntl(STDIN_FILENO, F_GETFD) < 0) open("/dev/null", O_RDONLY);

  platform::CaptureProcessStart(argc, argv);
  int result = 0;
  {
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    MainFormTest test;
    result = QTest::qExec(&test, argc, argv);
  }
  QDir(dir).removeRecursively();
  return result;
}

#include "main_form_test.moc"
