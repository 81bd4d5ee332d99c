// "Copy as command" on the report view, offscreen: present whatever the settings, in the view's
// menu and on Ctrl+Shift+C, putting the command on the clipboard; the command is made when used.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

#include "app/copy_as_command.h"
#include "app/report_view.h"

// Each test builds its own ReportView and gives AddCopyAsCommand a callable that returns the
// command. One triggers the action directly and counts the calls; the other runs once per data
// row, presses the keys and reads the clipboard.
class CopyAsCommandTest : public QObject {
  Q_OBJECT

 private slots:
  void PresentAndMadeWhenUsed() {
    ReportView view;
    int made = 0;
    AddCopyAsCommand(&view, [&made] {
      ++made;
      return std::string("cmd");
    });
    QCOMPARE(view.actions().size(), 1);
    QCOMPARE(view.actions()[0]->objectName(), QString("CopyAsCommand"));
    QCOMPARE(made, 0);
    view.actions()[0]->trigger();
    QCOMPARE(made, 1);
    QCOMPARE(QApplication::clipboard()->text(), QString("cmd"));
  }

  void ShortcutPutsTheCommandOnTheClipboard_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("as_text");
    QTest::newRow("text") << QByteArray("cd -- /tmp && env -i -- 'A=1' /t 'a b'") << true;
    // The bytes 0xFF and 0xFE never occur in UTF-8, so this row is compared as raw bytes.
    QTest::newRow("bytes that are not UTF-8") << QByteArray("env -i -- /t '\xff\xfe'") << false;
  }

  void ShortcutPutsTheCommandOnTheClipboard() {
    QFETCH(QByteArray, command);
    QFETCH(bool, as_text);
    ReportView view;
    const std::string line = command.toStdString();
    AddCopyAsCommand(&view, [line] { return line; });
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    // The clipboard outlives each row, so a command left by an earlier one must not satisfy the
    // checks below.
    QApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QVERIFY(data != nullptr);
    if (as_text) {
      QCOMPARE(data->text().toUtf8(), command);
    } else {
      // Decoding through text() could replace the invalid bytes, so the MIME data is compared
      // undecoded.
      QCOMPARE(data->data("text/plain"), command);
    }
  }
};

QTEST_MAIN(CopyAsCommandTest)
#include "copy_as_command_test.moc"
