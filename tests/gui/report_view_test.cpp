// The report view on its own, on the offscreen platform: what it paints, what it copies, and
// how it edits, for reports of any bytes and any line length.
#include <memory>
#include <string>
#include <string_view>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

#include "app/report_view.h"

namespace {

// The size is passed on, so NUL bytes inside a report do not end it. Nothing is copied: the result
// points into bytes and is valid only as long as they are.
std::string_view View(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// Dark pixels in the view's text area: something is painted there.
bool HasText(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // qGray runs from 0 to 255, so a pixel counts as text below 96. This relies on dark text on
      // a light ground; an image without pixels has no text.
      if (qGray(image.pixel(x, y)) < 0x60) return true;
    }
  }
  return false;
}

// Grabs the viewport rather than the whole view, so that y = 0 in the picture is the top of the
// first row and no scroll bar gets into the comparisons.
QImage Paint(ReportView& view) { return view.viewport()->grab().toImage(); }

// The tests cut their pictures into rows by this height, so it must be the spacing the view itself
// paints with.
int RowHeight(const ReportView& view) { return QFontMetrics(view.font()).lineSpacing(); }

// Sends just the first combination of each sequence, which is all that a sequence made from a
// single key holds. The keys go to the view, while the mouse events of the tests go to its
// viewport.
void Keys(ReportView& view, const QList<QKeySequence>& keys) {
  for (const QKeySequence& key : keys) {
    const QKeyCombination combination = key[0];
    QTest::keyClick(&view, combination.key(), combination.keyboardModifiers());
  }
}

}  // namespace

// Qt Test calls init before each data row, so every row starts with a new window and no scroll
// position, selection or edit is left over from the row before. The clipboard belongs to the
// application and does outlive a row. A slot ending in _data fills the table from which the test
// of the same name fetches its columns.
class ReportViewTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void bidiStaysInItsLine_data();
  void bidiStaysInItsLine();
  void longLinesArePainted_data();
  void longLinesArePainted();
  void copyGivesTheTextShown_data();
  void copyGivesTheTextShown();
  void edits_data();
  void edits();
  void tabLeavesTheView();
  void scrolling_data();
  void scrolling();
  void accessibleText();

 private:
  // Owns the other two widgets as their parent; view_ and next_ are plain pointers into it, and
  // init must set both again whenever it replaces the window.
  std::unique_ptr<QWidget> window_;
  ReportView* view_ = nullptr;
  QWidget* next_ = nullptr;
};

void ReportViewTest::init() {
  window_ = std::make_unique<QWidget>();
  view_ = new ReportView(window_.get());
  view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  view_->setGeometry(0, 0, 400, 300);
  next_ = new QWidget(window_.get());
  // Lets the widget take the focus by Tab, which gives tabLeavesTheView somewhere to go.
  next_->setFocusPolicy(Qt::StrongFocus);
  next_->setGeometry(0, 300, 400, 20);
  window_->resize(400, 320);
  window_->show();
  // Painting and focus need a window that is really on the screen; if it never gets there, the row
  // fails here instead of in a misleading picture comparison.
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// Each value is put between "Param 1: " and "first", so it always has ordinary text of the same
// line on both sides.
void ReportViewTest::bidiStaysInItsLine_data() {
  QTest::addColumn<QByteArray>("control");
  QTest::newRow("right-to-left override") << QByteArray("\xe2\x80\xae");
  QTest::newRow("right-to-left embedding") << QByteArray("\xe2\x80\xab");
  QTest::newRow("right-to-left isolate, never closed") << QByteArray("\xe2\x81\xa7");
  QTest::newRow("right-to-left mark") << QByteArray("\xe2\x80\x8f");
  QTest::newRow("Arabic letters") << QByteArray("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 ");
  // If the separator did break the line, the second row would read like a genuine parameter of the
  // report.
  QTest::newRow("line separator, then a false parameter") << QByteArray("a\xe2\x80\xa8Param 9: spoofed ");
  QTest::newRow("paragraph separator") << QByteArray("\xe2\x80\xa9");
  QTest::newRow("next line") << QByteArray("\xc2\x85");
  QTest::newRow("form feed") << QByteArray("\f");
  QTest::newRow("vertical tab") << QByteArray("\v");
  QTest::newRow("a lone CR") << QByteArray("\r");
  QTest::newRow("zero width space") << QByteArray("\xe2\x80\x8b");
  QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf");
}

// A line's bidirectional controls, separators and invisible characters stay in it: the line
// takes one row, shows something for them, and the lines after it are painted exactly as
// without them.
void ReportViewTest::bidiStaysInItsLine() {
  QFETCH(QByteArray, control);
  // Three lines, which is why the area compared below is three rows high.
  const QByteArray rest = "Param 2: second-arg\r\n* Environment:\r\nA=b c\r\n";
  view_->SetReport(View("Param 1: " + control + "first\r\n" + rest));
  const QImage with = Paint(*view_);
  // A control that broke the line on screen would give more than one row here, even if the line
  // count stayed the same.
  QCOMPARE(view_->RowsOf(0), size_t{1});
  view_->SetReport(View("Param 1: first\r\n" + rest));
  const QImage without = Paint(*view_);
  const QRect first(0, 0, with.width(), RowHeight(*view_));
  const QRect below(0, RowHeight(*view_), with.width(), 3 * RowHeight(*view_));
  // Guards the comparison after it: two blank areas would be equal as well.
  QVERIFY(HasText(without.copy(below)));
  QCOMPARE(with.copy(below), without.copy(below));
  // The control has to leave a trace in its own row, so a view that silently dropped it fails
  // here.
  QVERIFY(with.copy(first) != without.copy(first));
}

// Sizes are in bytes: 5,000,000 characters of two bytes and 200,000 words of five bytes make 10 MB
// and 1 MB. The words can be wrapped at spaces, the other lines only in the middle of a run.
void ReportViewTest::longLinesArePainted_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::newRow("10 MB without a break opportunity") << QByteArray(10'000'000, 'x');
  QTest::newRow("10 MB of two-byte characters") << QByteArray("\xc3\xa4").repeated(5'000'000);
  QTest::newRow("100 MB without a break opportunity") << QByteArray(100'000'000, 'x');
  QTest::newRow("1 MB of words") << QByteArray("word ").repeated(200'000);
}

// Shown at the top and, scrolled to the end, at the bottom: no line is too long to paint.
void ReportViewTest::longLinesArePainted() {
  QFETCH(QByteArray, line);
  const QByteArray report = "before\n" + line + "\nafter";
  line.clear();
  view_->SetReport(View(report));
  const int rows = view_->viewport()->height() / RowHeight(*view_);
  // "before" fills the first row, so the second row is where the long line starts.
  const QRect second_row(0, RowHeight(*view_), view_->viewport()->width(), RowHeight(*view_));
  // Polled with a new picture on each try, as the text may take a while to appear.
  QTRY_VERIFY_WITH_TIMEOUT(HasText(Paint(*view_).copy(second_row)), 20000);
  view_->setFocus();
  // The key may arrive before the view has finished indexing. The end must be reached all the
  // same, which the comparison with the maximum checks once Indexed() holds and the maximum is
  // final.
  QTest::keyClick(view_, Qt::Key_End, Qt::ControlModifier);
  QTRY_VERIFY_WITH_TIMEOUT(view_->Indexed(), 20000);
  // Rows count from 0, so with 20 rows this is row 18: "after" stands in row 19 and the end of the
  // long line right above it.
  const QRect second_last_row(0, (rows - 2) * RowHeight(*view_), view_->viewport()->width(),
                              RowHeight(*view_));
  QTRY_VERIFY_WITH_TIMEOUT(HasText(Paint(*view_).copy(second_last_row)), 20000);
  QScrollBar* bar = view_->verticalScrollBar();
  QCOMPARE(bar->value(), bar->maximum());
  QCOMPARE(view_->LineCount(), size_t{3});
  // The scroll bar steps through the rows of a long line: its middle is a drag away.
  QVERIFY2(bar->maximum() > 1000, qPrintable(QString::number(bar->maximum())));
  bar->setValue(bar->maximum() / 2);
  const QImage middle = Paint(*view_);
  const QRect first_row(0, 0, view_->viewport()->width(), RowHeight(*view_));
  QVERIFY(HasText(middle.copy(first_row)));
  QVERIFY(HasText(middle.copy(second_last_row)));
  // Painting must not move the bar, for instance by correcting an estimated position.
  QCOMPARE(bar->value(), bar->maximum() / 2);
}

void ReportViewTest::copyGivesTheTextShown_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("copied");
  // The bar character marks the end of the run, so a copy cut short or joined wrongly shows.
  const QString long_line = QString(300'000, u'y') + "|";
  // NUL appears as U+2400 and each undecodable byte as its own U+FFFD, so the cut-off sequence of
  // two bytes gives two of them. The closing "\n" stands for the empty line after the last CR LF.
  const QString all = QString::fromUtf8(u8"head\na\u2400b\uFFFDc\uFFFD\uFFFD\n") + long_line + "\ntail\n";
  QTest::newRow("select all") << "all" << all;
  // Two presses of Right skip "he" and three of Shift+Left give back "il" and the line end: five
  // characters less than the whole.
  QTest::newRow("keys") << "keys" << all.mid(2, all.size() - 5);
  QTest::newRow("mouse drag") << "drag" << QString::fromUtf8(u8"head\na\u2400b\uFFFDc\uFFFD\uFFFD");
  QTest::newRow("shift and click") << "shift-click"
                                   << QString::fromUtf8(u8"ead\na\u2400b\uFFFDc\uFFFD\uFFFD");
}

// What is copied is the text shown, across NUL, undecodable bytes and very long lines,
// lines joined by "\n".
void ReportViewTest::copyGivesTheTextShown() {
  QFETCH(QString, how);
  QFETCH(QString, copied);
  // The length is given because the literal contains a NUL: 6 bytes for the first line and 9 for
  // the second. The literal is split after \xff since the c would otherwise be read as another hex
  // digit.
  const QByteArray report = QByteArray(
                                "head\r\na\0b\xff"
                                "c\xe2\x82\r\n",
                                15) +
                            QByteArray(300'000, 'y') + "|\r\ntail\r\n";
  view_->SetReport(View(report));
  view_->setFocus();
  const int row = RowHeight(*view_);
  // Just inside the viewport and right of the short second line, so a click there must land on
  // that line's end.
  const int right = view_->viewport()->width() - 2;
  if (how == "all") {
    QTest::keyClick(view_, Qt::Key_A, Qt::ControlModifier);
  } else if (how == "keys") {
    Keys(*view_, {Qt::CTRL | Qt::Key_Home, Qt::Key_Right, Qt::Key_Right, Qt::SHIFT | Qt::CTRL | Qt::Key_End,
                  Qt::SHIFT | Qt::Key_Left, Qt::SHIFT | Qt::Key_Left, Qt::SHIFT | Qt::Key_Left});
  } else if (how == "drag") {
    QTest::mousePress(view_->viewport(), Qt::LeftButton, {}, QPoint(1, row / 2));
    // A stop halfway makes the selection follow several moves; the last one has to extend it and
    // not start anew.
    QTest::mouseMove(view_->viewport(), QPoint(right / 2, row + row / 2));
    QTest::mouseMove(view_->viewport(), QPoint(right, row + row / 2));
    QTest::mouseRelease(view_->viewport(), Qt::LeftButton, {}, QPoint(right, row + row / 2));
  } else {
    // Leaves the cursor at the end of the second line first. The keys then move it behind the "h",
    // and the shifted click must select from there, not from this older click.
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, QPoint(right, row + row / 2));
    Keys(*view_, {Qt::CTRL | Qt::Key_Home, Qt::Key_Right});
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(right, row + row / 2));
  }
  QCOMPARE(view_->SelectedText(), copied);
  QTest::keyClick(view_, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

// The keys are pressed first, then typed is entered as text. Within this function Keys names the
// list type and hides the helper of that name.
void ReportViewTest::edits_data() {
  QTest::addColumn<QByteArray>("report");
  QTest::addColumn<QList<QKeySequence>>("keys");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");

  using Keys = QList<QKeySequence>;
  QTest::newRow("typing at the start") << QByteArray("abc") << Keys{} << "xy"
                                       << "xyabc";
  // Right passes the "a"; Delete must then take both bytes of the next character, as one left over
  // would show as U+FFFD. The literal is split to keep the b out of the hex escape.
  QTest::newRow("Delete takes a whole character") << QByteArray(
                                                         "a\xc3\xa4"
                                                         "b")
                                                  << Keys{Qt::Key_Right, Qt::Key_Delete} << ""
                                                  << "ab";
  // The cursor stands between \xfe and "b", so one U+FFFD goes and the one for \xff stays.
  QTest::newRow("Backspace takes an undecodable byte alone")
      << QByteArray(
             "a\xff\xfe"
             "b")
      << Keys{Qt::Key_End, Qt::Key_Left, Qt::Key_Backspace} << "" << QString::fromUtf8(u8"a\uFFFDb");
  QTest::newRow("Backspace takes a NUL")
      << QByteArray("a\0b", 3) << Keys{Qt::Key_End, Qt::Key_Left, Qt::Key_Backspace} << ""
      << "ab";
  QTest::newRow("Enter splits a line") << QByteArray("ab\r\ncd") << Keys{Qt::Key_Right, Qt::Key_Return} << ""
                                       << "a\nb\ncd";
  // CR and LF are one step: a single Backspace removes both, with no CR left in "abcd".
  QTest::newRow("Backspace at a line start joins CR LF lines")
      << QByteArray("ab\r\ncd") << Keys{Qt::Key_Down, Qt::Key_Home, Qt::Key_Backspace} << ""
      << "abcd";
  QTest::newRow("Delete at a line end joins lines")
      << QByteArray("ab\ncd\nef") << Keys{Qt::Key_Down, Qt::Key_End, Qt::Key_Delete} << ""
      << "ab\ncdef";
  // Right puts the cursor in column 1 and two Shift+Down carry it to column 1 of the third line.
  // The selection is "b\ncd\ne", which X replaces.
  QTest::newRow("typing replaces a selection across lines")
      << QByteArray("ab\ncd\nef") << Keys{Qt::Key_Right, Qt::SHIFT | Qt::Key_Down, Qt::SHIFT | Qt::Key_Down}
      << "X"
      << "aXf";
  QTest::newRow("Select All and Delete leave one empty line")
      << QByteArray("ab\ncd\n") << Keys{Qt::CTRL | Qt::Key_A, Qt::Key_Delete} << ""
      << "";
  // The clipboard holds "1\n2\r3": the lone CR ends a line just as LF does, so the paste adds two
  // line ends.
  QTest::newRow("paste of several lines")
      << QByteArray("ab") << Keys{Qt::Key_Right, Qt::CTRL | Qt::Key_V} << ""
      << "a1\n2\n3b";
  QTest::newRow("Escape types nothing") << QByteArray("ab") << Keys{Qt::Key_Escape} << ""
                                        << "ab";
}

// Edits work by characters as shown, whatever bytes are under them, and change only the view.
void ReportViewTest::edits() {
  QFETCH(QByteArray, report);
  QFETCH(QList<QKeySequence>, keys);
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  QGuiApplication::clipboard()->setText("1\n2\r3");
  const QByteArray original = report;
  view_->SetReport(View(report));
  view_->setFocus();
  const QImage before = Paint(*view_);
  Keys(*view_, keys);
  QTest::keyClicks(view_, typed);
  QCOMPARE(view_->Text(), shown);
  QCOMPARE(report, original);
  // Where the text has changed, the picture must have changed too. The Escape row leaves "ab" as
  // it was and is exempt.
  if (shown != QString::fromUtf8(original)) QVERIFY(Paint(*view_) != before);
}

// Tab is no character of the report: it moves the focus on, Shift+Tab back.
void ReportViewTest::tabLeavesTheView() {
  view_->SetReport("ab");
  view_->setFocus();
  // Focus arrives through the window system and may take a moment, hence the polling.
  QTRY_VERIFY(view_->hasFocus());
  QTest::keyClick(view_, Qt::Key_Tab);
  QTRY_VERIFY(next_->hasFocus());
  // Shift+Tab reaches a Qt widget as the key Backtab with Shift held.
  QTest::keyClick(next_, Qt::Key_Backtab, Qt::ShiftModifier);
  QTRY_VERIFY(view_->hasFocus());
  QCOMPARE(view_->Text(), QString("ab"));
}

void ReportViewTest::scrolling_data() {
  QTest::addColumn<QList<int>>("wheel");  // angle deltas, eighths of a degree
  QTest::addColumn<QList<QKeySequence>>("keys");
  QTest::addColumn<int>("rows");  // the top line afterwards, in pages when negative
  QTest::newRow("a wheel notch down")
      << QList<int>{-120} << QList<QKeySequence>{} << QApplication::wheelScrollLines();
  // With three lines to a notch of 120, each part is worth 0.75 of a row and would be lost by
  // itself. The five make 3.75 rows, of which three whole ones are scrolled.
  QTest::newRow("touchpad parts of a notch add up")
      << QList<int>{-30, -30, -30, -30, -30} << QList<QKeySequence>{} << QApplication::wheelScrollLines();
  QTest::newRow("down and back up") << QList<int>{-240, 120} << QList<QKeySequence>{}
                                    << QApplication::wheelScrollLines();
  QTest::newRow("Page Down") << QList<int>{} << QList<QKeySequence>{Qt::Key_PageDown} << -1;
  // Two pages down and one up leave the view one page from the top.
  QTest::newRow("Page Down twice, Page Up")
      << QList<int>{} << QList<QKeySequence>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp} << -1;
  QTest::newRow("Ctrl+Down scrolls, the cursor stays")
      << QList<int>{} << QList<QKeySequence>{Qt::CTRL | Qt::Key_Down} << 1;
  QTest::newRow("Down within the page does not scroll")
      << QList<int>{} << QList<QKeySequence>{Qt::Key_Down} << 0;
}

// Wheel, keys and scroll bar agree on where the view is.
void ReportViewTest::scrolling() {
  QFETCH(QList<int>, wheel);
  QFETCH(QList<QKeySequence>, keys);
  QFETCH(int, rows);
  QByteArray report;
  // The lines are short enough for one row each, so a scroll bar value is also a line number.
  for (int i = 0; i < 500; ++i) report += "line " + QByteArray::number(i) + "\r\n";
  view_->SetReport(View(report));
  view_->setFocus();
  const QPoint middle = view_->viewport()->rect().center();
  for (int delta : wheel) {
    // Only the angle delta is set, with no pixel delta; a negative one scrolls down.
    QWheelEvent event(middle, view_->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_->viewport(), &event);
  }
  Keys(*view_, keys);
  const int page = view_->viewport()->height() / RowHeight(*view_);
  // A negative count is in pages, because the rows of a page depend on the font: -1 with 20 rows
  // to a page means 20.
  QCOMPARE(view_->verticalScrollBar()->value(), rows < 0 ? -rows * page : rows);
  // What the scroll bar says is what is painted: its value's line at the top.
  view_->clearFocus();
  view_->verticalScrollBar()->setValue(0);
  const QImage top = Paint(*view_);
  // Line page - 1 is the last whole row of the first picture and the top row of the second, so
  // both must show it alike.
  view_->verticalScrollBar()->setValue(page - 1);
  const QImage next_page = Paint(*view_);
  const QRect first_row(0, 0, view_->viewport()->width(), RowHeight(*view_));
  QVERIFY(HasText(next_page.copy(first_row)));
  QCOMPARE(next_page.copy(first_row), top.copy(first_row.translated(0, (page - 1) * RowHeight(*view_))));
}

// A screen reader gets the text as shown, and caret and selection in its characters.
void ReportViewTest::accessibleText() {
  // Seven bytes but five characters as shown: the two-byte character, the undecodable byte and the
  // CR LF count as one each. Byte offsets would fail the checks below.
  view_->SetReport("a\xc3\xa4\xff\r\nb");
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view_);
  QVERIFY(accessible);
  QCOMPARE(accessible->role(), QAccessible::EditableText);
  QCOMPARE(accessible->text(QAccessible::Name), QString("Report"));
  QVERIFY(accessible->state().editable && accessible->state().multiLine);
  const QString shown = QString::fromUtf8(u8"aä�\nb");
  QCOMPARE(accessible->text(QAccessible::Value), shown);
  QAccessibleTextInterface* text = accessible->textInterface();
  QVERIFY(text);
  QCOMPARE(text->characterCount(), int(shown.size()));
  // Three characters on, the cursor is before the line end; counted in bytes it would be at 4.
  Keys(*view_, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right});
  QCOMPARE(text->cursorPosition(), 3);
  // The end is exclusive: 1 to 5 covers four characters, the line end among them.
  text->setSelection(0, 1, 5);
  QCOMPARE(view_->SelectedText(), shown.mid(1, 4));
  // Start values that no selection has, so that a call which sets nothing is noticed.
  int start = -1, end = -1;
  text->selection(0, &start, &end);
  QCOMPARE(std::pair(start, end), std::pair(1, 5));
  QCOMPARE(text->text(3, 5), QString("\nb"));
}

QTEST_MAIN(ReportViewTest)
#include "report_view_test.moc"
