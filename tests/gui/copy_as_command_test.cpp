// "Copy as command" on the report view, offscreen: present whatever the settings, in the view's
// menu and on Ctrl+Shift+C, putting the command on the clipboard; the command is made when used.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QtTest>

#include "app/copy_as_command.h"
#include "app/report_view.h"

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

  // The view's menu as it opens: each entry's text, shortcut and state, separators as "-".
  // Copy as command comes last, after a separator, only when the window gave it.
  void MenuListsTheCommandLastWhenGiven_data() {
    QTest::addColumn<bool>("given");
    QTest::addColumn<QStringList>("entries");
    const QStringList own = {"&Copy\tCtrl+C off", "&Paste\tCtrl+V on", "-", "Select &All\tCtrl+A on", "-",
                             "&Find...\tCtrl+F on", "&Save As...\tCtrl+S on"};
    QTest::newRow("without a command") << false << own;
    QTest::newRow("with a command") << true << (own + QStringList{"-", "Copy as co&mmand\tCtrl+Shift+C on"});
  }

  void MenuListsTheCommandLastWhenGiven() {
    QFETCH(bool, given);
    QFETCH(QStringList, entries);
    ReportView view;
    view.SetReport("abc");
    int made = 0;
    if (given) {
      AddCopyAsCommand(&view, [&made] {
        ++made;
        return std::string("cmd");
      });
    }
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QApplication::clipboard()->setText("on the clipboard");
    QStringList seen;
    bool chose = false;
    // The menu runs a loop of its own: read it, then choose its last entry from inside.
    QTimer::singleShot(0, &view, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      for (QAction* action : menu->actions()) {
        seen << (action->isSeparator() ? QString("-")
                                       : action->text() + "\t" + action->shortcut().toString() +
                                             (action->isEnabled() ? " on" : " off"));
      }
      if (given) {
        chose = true;
        menu->actions().last()->trigger();
      }
      menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5));
    QApplication::sendEvent(view.viewport(), &event);
    QCOMPARE(seen, entries);
    QCOMPARE(made, chose ? 1 : 0);
  }
};

QTEST_MAIN(CopyAsCommandTest)
#include "copy_as_command_test.moc"
