// "Copy as command" on the report view, offscreen: present only when the launch insight is
// switched on, in the view's menu and on Ctrl+Shift+C, putting the command on the clipboard.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include "app/copy_as_command.h"
#include "app/report_view.h"
#include "platform/file_io.h"

class CopyAsCommandTest : public QObject {
  Q_OBJECT

 private slots:
  void PresentOnlyWhenSwitchedOn_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("present");
    QTest::newRow("no settings") << QByteArray() << false;
    QTest::newRow("insight keys off") << QByteArray("[Report]\r\nContext=0\r\n") << false;
    QTest::newRow("context on") << QByteArray("[Report]\r\nContext=1\r\n") << true;
    QTest::newRow("record file on") << QByteArray("[SaveToFile]\r\nRecord=1\r\n") << true;
  }

  void PresentOnlyWhenSwitchedOn() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, present);
    QTemporaryDir dir;
    const std::string settings = dir.path().toStdString() + "/Tarvel.ini";
    if (!ini.isEmpty()) platform::WriteWholeFile(settings, ini.toStdString());
    ReportView view;
    AddCopyAsCommand(&view, settings, [] { return std::string("cmd"); });
    QCOMPARE(view.actions().size(), present ? 1 : 0);
  }

  void ShortcutPutsTheCommandOnTheClipboard_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("as_text");
    QTest::newRow("text") << QByteArray("cd -- /tmp && env -i -- 'A=1' /t 'a b'") << true;
    QTest::newRow("bytes that are not UTF-8") << QByteArray("env -i -- /t '\xff\xfe'") << false;
  }

  void ShortcutPutsTheCommandOnTheClipboard() {
    QFETCH(QByteArray, command);
    QFETCH(bool, as_text);
    QTemporaryDir dir;
    const std::string settings = dir.path().toStdString() + "/Tarvel.ini";
    platform::WriteWholeFile(settings, "[Report]\r\nChanges=1\r\n");
    ReportView view;
    const std::string line = command.toStdString();
    AddCopyAsCommand(&view, settings, [line] { return line; });
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QVERIFY(data != nullptr);
    if (as_text) {
      QCOMPARE(data->text().toUtf8(), command);
    } else {
      QCOMPARE(data->data("text/plain"), command);
    }
  }
};

QTEST_MAIN(CopyAsCommandTest)
#include "copy_as_command_test.moc"
