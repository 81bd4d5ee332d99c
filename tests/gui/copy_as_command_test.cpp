// "Copy as command" on the report view, offscreen: present only when the launch insight is
// switched on in the settings, in the view's menu and on Ctrl+Shift+C, putting the command on
// the clipboard.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

#include "app/copy_as_command.h"
#include "app/report_view.h"
#include "config/config.h"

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
    QTest::newRow("only the usual keys") << QByteArray("[SaveToFile]\r\nParams=1\r\n") << false;
  }

  void PresentOnlyWhenSwitchedOn() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, present);
    ReportView view;
    AddCopyAsCommand(&view, ConfigFromText(ini.toStdString()).Insight, [] { return std::string("cmd"); });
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
    ReportView view;
    const std::string line = command.toStdString();
    AddCopyAsCommand(&view, {.ReportChanges = true}, [line] { return line; });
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
