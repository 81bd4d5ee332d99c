// The journal in the main window, in process on the offscreen platform: offered only where
// records are kept, opened by Ctrl+J, the view's menu and ShowJournal; its list, filter, picks,
// side-by-side pane and the baseline it keeps in the settings file.
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/journal_window.h"
#include "app/main_form.h"
#include "app/report_session.h"
#include "app/report_view.h"
#include "config/settings_place.h"
#include "platform/file_io.h"
#include "text/launch_record.h"
#include "text/stdin_lines.h"

namespace {

// main sets this once, before the tests run. File names are appended to it as plain text, which is
// why the slash must be there, and init() deletes the files in it, so it must only ever be a
// folder made for this test.
std::string g_folder;  // the form's settings and output folder, with its trailing slash

// Milliseconds, and only an upper bound: the waits return as soon as their condition holds, so a
// large value costs time only when a test is about to fail.
constexpr int kPatience = 60000;

std::string SettingsPath() { return ConfigFileIn(g_folder); }

std::string ReadSettings() {
  std::string bytes;
  platform::ReadWholeFile(SettingsPath(), bytes);
  return bytes;
}

// Fixes what a launch would otherwise take from its surroundings: empty standard input, a set
// clock and a start from the desktop with no terminal. The tests count on these values, for
// instance when they filter by gnome-shell.
struct FakeSources : ReportSources {
  bool ReadStdIn(const TextAppend& append) override {
    append(text::LinesOf(""));
    return true;
  }
  // Nanoseconds: one hour after the written_utc of the first earlier record and 55 minutes after
  // that of the last, so this launch is the newest of them.
  std::optional<int64_t> UtcNow() override { return INT64_C(1797315303'000'000'000) + 3600'000'000'000; }
  std::optional<text::LaunchOrigin> Origin() override {
    return text::LaunchOrigin{.parent_program = "/usr/bin/gnome-shell", .terminal = ""};
  }
};

// Earlier launches in the folder: from a terminal, from a menu (the launcher named its desktop
// entry) and from cron, two of each, a minute apart.
void WriteEarlierLaunches() {
  // i % 3 picks the origin: 0 and 3 come from a terminal, 1 and 4 from the menu, 2 and 5 from
  // cron. The journal shows the newest first with this launch in row 0, so row r holds record i =
  // 6 - r; the row numbers in the tests rest on that.
  for (int i = 0; i < 6; ++i) {
    text::LaunchRecord record;
    char stamp[32];
    // The minutes run from 10 to 15, so i = 3 gives 20261215_061303_042, which the list shows as
    // 2026-12-15 06:13:03.042. The stamp has 19 characters and fits the buffer with its end.
    std::snprintf(stamp, sizeof stamp, "20261215_06%02d03_042", 10 + i);
    record.stamp = stamp;
    record.written_utc = INT64_C(1797315303'000'000'000) + i * INT64_C(60'000'000'000);
    record.params = {"/opt/t/tarvel"};
    record.environment = {"HOME=/home/me"};
    switch (i % 3) {
      case 0:
        record.origin = text::LaunchOrigin{.parent_program = "/usr/bin/bash", .terminal = "/dev/pts/1"};
        record.params.push_back("build.txt");
        record.environment.push_back("MYAPP_CONFIG=/home/me/.myapp");
        record.context = {"Directory: /home/me/work", "Parent: pid 100, /usr/bin/bash"};
        break;
      case 1:
        record.origin = text::LaunchOrigin{.parent_program = "/usr/bin/gnome-shell", .terminal = ""};
        record.environment.push_back("GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/tarvel.desktop");
        record.context = {"Directory: /", "Parent: pid 1500, /usr/bin/gnome-shell"};
        break;
      default:
        record.origin = text::LaunchOrigin{.parent_program = "/usr/sbin/cron", .terminal = ""};
        record.params.push_back("nightly");
        record.context = {"Directory: /home/me", "Parent: pid 2211, /usr/sbin/cron"};
        break;
    }
    // The menu launches have no parameter after the program, so their command line is the bare
    // name.
    record.command_line = "tarvel" + (record.params.size() > 1 ? " " + record.params[1] : std::string());
    record.stdin_summary = text::SummarizeStdIn("");
    // The stamp with _RUN.json is the name by which the changes pane and the CompareWith setting
    // refer to a record, so tests that expect those texts depend on it.
    platform::WriteWholeFile(g_folder + record.stamp + "_RUN.json", text::WriteLaunchRecord(record));
  }
}

// The session must stay declared before the form: members are built in that order and the form's
// constructor takes the session. Tests write their settings file before they make one of these.
struct SessionForm {
  SessionForm()
      : session(Launch{"tarvel", {g_folder + "tarvel"}, "HOME=/home/me\r\n", {}}, std::make_unique<FakeSources>(),
                PlaceBeside(g_folder)),
        form(session) {}
  ReportSession session;
  TMainForm form;
};

// Answers with a bool because QVERIFY returns from the function it stands in; the test itself must
// do the QVERIFY.
bool ShowAndRun(SessionForm& started) {
  started.form.show();
  if (!QTest::qWaitForWindowActive(&started.form, kPatience)) return false;
  // Running() alone is not enough: it is also false before the start timer has fired, when the run
  // has yet to begin.
  if (!QTest::qWaitFor([&] { return !started.session.Running() && !started.form.findChild<QTimer*>("StartTimer")->isActive(); },
                       kPatience)) {
    return false;
  }
  // Delivers what the run's end may have left in the event queue, so the test sees the form
  // settled.
  QCoreApplication::sendPostedEvents();
  return true;
}

// Null as long as no journal has been opened, which the tests use to tell that Ctrl+J or
// ShowJournal did nothing.
TJournalWindow* JournalOf(const TMainForm& form) { return form.findChild<TJournalWindow*>("JournalWindow"); }

template <typename T>
T* Part(const TJournalWindow& journal, const char* name) {
  return journal.findChild<T*>(name);
}

// The view's menu as it opens, its entries' texts; closed again at once.
QStringList ViewMenu(TMainForm& form) {
  ReportView* view = form.findChild<ReportView*>("LogMemo");
  QStringList entries;
  // Must be set before the event is sent: the menu runs its own loop inside sendEvent, and this
  // timer fires there, reads the entries and closes the menu so that sendEvent can return. If no
  // menu opens, the list stays empty.
  QTimer::singleShot(0, [&entries] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) entries << action->text();
      }
      menu->close();
    }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), view->viewport()->mapToGlobal(QPoint(10, 10)));
  QCoreApplication::sendEvent(view->viewport(), &event);
  return entries;
}

// Adds the rows one by one to a cleared selection, so the journal passes through the states
// between: {3, 1} is seen as nothing, then row 3, then both. The Rows flag widens the cell in
// column 0 to its whole row.
void Select(QTableView* list, const std::vector<int>& rows) {
  list->clearSelection();
  for (const int row : rows) {
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

}  // namespace

class JournalWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void offeredWhereRecordsAreKept_data();
  void offeredWhereRecordsAreKept();
  void listsPicksAndComparesSideBySide();
  void filterFindsLaunches();
  void keepsTheBaselineInTheSettingsFile();
};

// Qt Test calls this before every test function and every data row. A finished run leaves its own
// record and settings behind; without the clearing, the next test would count more than seven
// launches.
void JournalWindowTest::init() {
  const QDir folder(QString::fromStdString(g_folder));
  for (const QString& name : folder.entryList(QDir::Files)) QFile::remove(folder.filePath(name));
  WriteEarlierLaunches();
}

void JournalWindowTest::offeredWhereRecordsAreKept_data() {
  QTest::addColumn<QByteArray>("settings");
  QTest::addColumn<bool>("offered");
  // An empty array stands for no file at all: the test then writes none.
  QTest::newRow("no settings file") << QByteArray() << false;
  QTest::newRow("no insight key") << QByteArray("[General]\nSaveWindowPos=0\n") << false;
  QTest::newRow("Context alone keeps no record") << QByteArray("[Report]\nContext=1\n") << false;
  QTest::newRow("Record") << QByteArray("[SaveToFile]\nRecord=1\n") << true;
  QTest::newRow("Changes") << QByteArray("[Report]\nChanges=1\n") << true;
}

void JournalWindowTest::offeredWhereRecordsAreKept() {
  QFETCH(QByteArray, settings);
  QFETCH(bool, offered);
  if (!settings.isEmpty()) platform::WriteWholeFile(SettingsPath(), settings.toStdString());
  SessionForm started;
  QVERIFY(ShowAndRun(started));
  TMainForm& form = started.form;
  QCOMPARE(form.JournalOffered(), offered);
  QCOMPARE(form.findChild<QAction*>(kJournalAction) != nullptr, offered);
  // Ctrl+J, wherever the focus is (Exit has it at start).
  QTest::keyClick(form.windowHandle(), Qt::Key_J, Qt::ControlModifier);
  QCoreApplication::processEvents();
  QCOMPARE(JournalOf(form) != nullptr, offered);
  const QStringList menu = ViewMenu(form);
  QCOMPARE(menu.contains("&Journal..."), offered);
  // ViewMenu leaves separators out, so the journal accounts for exactly one more entry.
  QCOMPARE(menu.size(), offered ? 7 : 6);
  // Where the journal is offered it is already open from Ctrl+J; where it isn't, the direct call
  // must not open one either.
  form.ShowJournal();
  QCOMPARE(JournalOf(form) != nullptr, offered);
  if (offered) QVERIFY(QTest::qWaitForWindowExposed(JournalOf(form), kPatience));
  QVERIFY(form.close());
}

void JournalWindowTest::listsPicksAndComparesSideBySide() {
  platform::WriteWholeFile(SettingsPath(), "[SaveToFile]\nRecord=1\n");
  SessionForm started;
  QVERIFY(ShowAndRun(started));
  started.form.ShowJournal();
  TJournalWindow* journal = JournalOf(started.form);
  QVERIFY(journal != nullptr);
  QVERIFY(QTest::qWaitForWindowExposed(journal, kPatience));
  auto* list = Part<QTableView>(*journal, "JournalList");
  // This launch's record (written when the run ended) and the six before it, newest first.
  QCOMPARE(list->model()->rowCount(), 7);
  QCOMPARE(Part<QLabel>(*journal, "JournalStatus")->text(), QString("7 launches"));
  auto cell = [&](int row, int column) { return list->model()->index(row, column).data().toString(); };
  QCOMPARE(cell(0, 3), QString("this launch"));
  QCOMPARE(cell(1, 0), QString("2026-12-15 06:15:03.042"));
  QCOMPARE(cell(1, 1), QString("cron, no terminal"));
  QCOMPARE(cell(1, 2), QString("tarvel nightly"));
  // No CompareWith is set here, so the launch just before this one, cron's at 06:15, is the
  // baseline.
  QVERIFY(cell(1, 3).startsWith("baseline: "));
  QCOMPARE(cell(2, 1), QString("gnome-shell, no terminal, entry tarvel.desktop"));
  QCOMPARE(cell(3, 1), QString("bash on /dev/pts/1"));

  Select(list, {3});
  auto* pane = journal->findChild<QStackedWidget*>();
  QVERIFY(pane != nullptr);
  auto* changes = Part<QPlainTextEdit>(*journal, "JournalChanges");
  QCOMPARE(pane->currentWidget(), changes);
  QVERIFY2(changes->toPlainText().startsWith("Compared with: 20261215_061303_042_RUN.json, "), qPrintable(changes->toPlainText()));
  // Only the picked record has this variable; this launch's environment holds HOME alone, so the
  // line carries a minus.
  QVERIFY(changes->toPlainText().contains("-MYAPP_CONFIG=/home/me/.myapp"));

  // A second row: the two side by side, the older on the left.
  Select(list, {3, 1});
  auto* sides = Part<QTableWidget>(*journal, "JournalSides");
  QCOMPARE(pane->currentWidget(), sides);
  QCOMPARE(sides->horizontalHeaderItem(1)->text(), QString("2026-12-15 06:13:03.042, bash on /dev/pts/1"));
  QCOMPARE(sides->horizontalHeaderItem(2)->text(), QString("2026-12-15 06:15:03.042, cron, no terminal"));
  QStringList labels;
  for (int row = 0; row < sides->rowCount(); ++row) labels << sides->item(row, 0)->text();
  QVERIFY2(labels.contains(QString::fromUtf8("\u2260 Param 1")), qPrintable(labels.join('|')));
  QVERIFY(labels.contains("Param 0"));
  QVERIFY(labels.contains(QString::fromUtf8("\u2260 MYAPP_CONFIG")));
  // The index is valid because the label was found above. Param 1 differs (build.txt against
  // nightly), while Param 0 is the same program in both and has no mark.
  const int param = static_cast<int>(labels.indexOf(QString::fromUtf8("\u2260 Param 1")));
  QCOMPARE(sides->item(param, 1)->text(), QString("build.txt"));
  QCOMPARE(sides->item(param, 2)->text(), QString("nightly"));
  QVERIFY(started.form.close());
}

void JournalWindowTest::filterFindsLaunches() {
  platform::WriteWholeFile(SettingsPath(), "[Report]\nChanges=1\n");
  SessionForm started;
  QVERIFY(ShowAndRun(started));
  started.form.ShowJournal();
  TJournalWindow* journal = JournalOf(started.form);
  QVERIFY(journal != nullptr);
  auto* filter = Part<QLineEdit>(*journal, "JournalFilter");
  auto* list = Part<QTableView>(*journal, "JournalList");
  auto* status = Part<QLabel>(*journal, "JournalStatus");
  QVERIFY(filter->hasFocus() || !journal->isActiveWindow());
  // Each needle hits another part of a record: a parameter in other letter case (i = 2 and 5), the
  // environment (1 and 4), the context (0 and 3), and the origin (1, 4 and this launch). The empty
  // one brings all seven back.
  const std::pair<const char*, int> cases[] = {{"NIGHTLY", 2}, {"tarvel.desktop", 2}, {"/home/me/work", 2},
                                               {"gnome-shell", 3}, {"no such text", 0}, {"", 7}};
  // This launch came from gnome-shell too.
  for (const auto& [needle, found] : cases) {
    filter->setText(QString::fromUtf8(needle));
    // Filtering may still be under way after setText returns; counting rows at once could read the
    // previous needle's result.
    QVERIFY(QTest::qWaitFor([&] { return !journal->Controller().Model().Filtering(); }, kPatience));
    QCOMPARE(list->model()->rowCount(), found);
    if (*needle != '\0') QCOMPARE(status->text(), QString("%1 of 7 launches hold \"%2\"").arg(found).arg(needle));
  }
  QVERIFY(started.form.close());
}

void JournalWindowTest::keepsTheBaselineInTheSettingsFile() {
  // Mixed line ends, a comment and spaces around the equals sign are there on purpose: storing the
  // baseline must leave each of them as it was.
  const std::string settings = "; mine\r\n[Report]\r\nChanges = 1\r\n\r\n[General]\nSaveWindowPos=0\n";
  platform::WriteWholeFile(SettingsPath(), settings);
  SessionForm started;
  QVERIFY(ShowAndRun(started));
  started.form.ShowJournal();
  TJournalWindow* journal = JournalOf(started.form);
  QVERIFY(journal != nullptr);
  auto* keep = Part<QPushButton>(*journal, "JournalKeep");
  QVERIFY(!keep->isEnabled());
  // Row 6 is the oldest record, i = 0, stamped 06:10:03.
  Select(Part<QTableView>(*journal, "JournalList"), {6});
  QVERIFY(keep->isEnabled());
  keep->click();
  // The one new line goes after the last key of [Report], ahead of the blank line, and ends in CR
  // LF like its neighbours.
  QCOMPARE(ReadSettings(), std::string("; mine\r\n[Report]\r\nChanges = 1\r\nCompareWith=20261215_061003_042_RUN.json\r\n\r\n"
                                       "[General]\nSaveWindowPos=0\n"));
  QVERIFY(Part<QLabel>(*journal, "JournalStatus")->text().contains("The next launches compare with 20261215_061003_042_RUN.json"));
  QVERIFY(Part<QTableView>(*journal, "JournalList")->model()->index(6, 3).data().toString().startsWith("baseline"));
  QVERIFY(started.form.close());
}

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Each test closes its form, and several run in one process; a quit on the last closed window
  // could cut short the event loops of the tests after it.
  application.setQuitOnLastWindowClosed(false);
  // Deletes the folder when it goes out of scope, so it has to outlive the tests run below.
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  g_folder = folder.path().toStdString() + "/";
  JournalWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "journal_window_test.moc"
