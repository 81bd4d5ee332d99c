/*
 * Shows the journal as a filter, a table of launches and a comparison pane, all driven by one
 * JournalController. Typing, picks and clicks go to the controller, which answers through
 * ListChanged, PaneChanged and Working; these refill the widgets from its state. The table gets
 * its cells from JournalRows, which asks the controller at the time of painting. Longer work runs
 * as Step calls from a timer between other events. Selecting rows from code would look like a
 * user's pick, so selecting_ is raised around it.
 */
#include "app/journal_window.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QBrush>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString Text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// The program's frames never see an exception of this library's.
template <typename Action>
void Guarded(Action&& action) noexcept {
  // What the action did before it threw stays done, and the caller is not told. Code that must run
  // either way belongs after the Guarded call.
  try {
    action();
  } catch (...) {
  }
}

// What marks a row that differs, and the launch shown: the palette's own colours would vanish
// in a dark theme, these read on either.
const QColor kDiffers(255, 214, 153);
const QColor kFolded(128, 128, 128);

}  // namespace

// The controller's rows as a table model: cells are asked for only for the rows painted, and
// each row's record is read then, once.
class JournalRows : public QAbstractTableModel {
 public:
  JournalRows(view::JournalController& controller, QObject* parent) : QAbstractTableModel(parent), controller_(controller) {}

  int rowCount(const QModelIndex& parent) const override {
    // A valid parent is a cell, and cells of a table have no children, hence 0. Qt counts rows in
    // int, so a larger count is capped rather than wrapped to a negative one.
    return parent.isValid() ? 0 : static_cast<int>(std::min<size_t>(controller_.RowCount(), INT32_MAX));
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int{view::kJournalColumns}; }

  QVariant data(const QModelIndex& index, int role) const override {
    // Stays an invalid QVariant for roles not handled here and when the controller throws before a
    // value is set; the view then falls back to its default.
    QVariant out;
    Guarded([&] {
      // An invalid index has row -1, which turns into a huge size_t; the check below returns
      // before it is used.
      const auto row = static_cast<size_t>(index.row());
      if (!index.isValid() || row >= controller_.RowCount()) return;
      if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // A page of rows around the one painted is read at once, not a record per call.
        if (!controller_.Model().Entry(row).read) controller_.Showing(row, page_);
        const auto column = static_cast<view::JournalColumn>(index.column());
        std::string cell = controller_.Cell(row, column);
        // The baseline's row is marked in front of its own text: "2 changes" becomes "baseline: 2
        // changes", and an empty cell becomes just "baseline".
        if (column == view::JournalColumn::kDifference && controller_.IsBaseline(row)) {
          cell = "baseline" + (cell.empty() ? std::string() : ": " + cell);
        }
        out = Text(cell);
      } else if (role == Qt::FontRole && controller_.IsShownLaunch(row)) {
        QFont bold;
        bold.setBold(true);
        out = bold;
      }
    });
    return out;
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= int{view::kJournalColumns}) {
      return {};
    }
    return Text(view::JournalHeading(static_cast<view::JournalColumn>(section)));
  }

  // The model holds no rows of its own, so a reset is enough to make the view ask for the count
  // and cells again. It also drops the selection, which the caller has to restore.
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  void SetPage(size_t rows) { page_ = std::max<size_t>(rows, 1); }

 private:
  view::JournalController& controller_;
  // Used until Open() has measured how many rows the list shows.
  size_t page_ = 40;
};

TJournalWindow::TJournalWindow(std::unique_ptr<view::JournalSource> source, const QFont& font, QWidget* parent)
    : QWidget(parent, Qt::Window), source_(std::move(source)) {
  // JournalHost is a private base, so the conversion works only inside this class and not within
  // make_unique. The widgets are still null here: the controller must not call its host from its
  // constructor.
  view::JournalHost& host = *this;
  controller_ = std::make_unique<view::JournalController>(host, *source_);
  setObjectName("JournalWindow");
  setWindowTitle(Text(view::kJournalTitle));

  Filter = new QLineEdit(this);
  Filter->setObjectName("JournalFilter");
  Filter->setPlaceholderText(Text(view::kFilterPlaceholder));
  Filter->setClearButtonEnabled(true);

  rows_ = new JournalRows(*controller_, this);
  List = new QTableView(this);
  List->setObjectName("JournalList");
  List->setModel(rows_);
  List->setSelectionBehavior(QAbstractItemView::SelectRows);
  // One row compares with the launch shown; a second (Ctrl+click) puts the two side by side.
  List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  List->setWordWrap(false);
  List->setShowGrid(false);
  List->setAlternatingRowColors(true);
  List->verticalHeader()->hide();
  // Rows of one height: a list of 10,000 is laid out without asking for any row's size.
  List->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  List->verticalHeader()->setDefaultSectionSize(List->fontMetrics().height() + 6);
  List->horizontalHeader()->setStretchLastSection(true);
  List->horizontalHeader()->setHighlightSections(false);
  // Column widths are counted in digits of the list's font, so they grow with it.
  const int digit = List->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  List->setColumnWidth(0, digit * 24);
  List->setColumnWidth(1, digit * 38);
  List->setColumnWidth(2, digit * 27);

  Changes = new QPlainTextEdit(this);
  Changes->setObjectName("JournalChanges");
  Changes->setReadOnly(true);
  Changes->setFont(font);
  Changes->setLineWrapMode(QPlainTextEdit::NoWrap);

  Sides = new QTableWidget(this);
  Sides->setObjectName("JournalSides");
  Sides->setColumnCount(3);
  Sides->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Sides->setSelectionBehavior(QAbstractItemView::SelectRows);
  Sides->setWordWrap(false);
  Sides->setShowGrid(false);
  Sides->setFont(font);
  Sides->verticalHeader()->hide();
  Sides->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  Sides->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
  // The two launches share what the labels leave, half each.
  Sides->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
  Sides->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  Sides->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  Sides->setColumnWidth(0, QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * 24);

  Pane = new QStackedWidget(this);
  Pane->addWidget(Changes);
  Pane->addWidget(Sides);

  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(List);
  split->addWidget(Pane);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  split->setChildrenCollapsible(false);

  Status = new QLabel(this);
  Status->setObjectName("JournalStatus");
  Status->setTextFormat(Qt::PlainText);
  Keep = new QPushButton(Text(view::kKeepLabel), this);
  Keep->setObjectName("JournalKeep");
  Keep->setAutoDefault(false);
  Keep->setEnabled(false);
  Keep->setToolTip(tr("Compare the next launches with the launch picked: stores CompareWith in the settings file"));

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Status, 1);
  bottom->addWidget(Keep);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(Filter);
  layout->addWidget(split, 1);
  layout->addLayout(bottom);

  StepTimer = new QTimer(this);
  StepTimer->setObjectName("JournalStep");
  // With an interval of 0 the timer fires whenever the event loop has nothing else waiting, so the
  // window still answers between steps. It runs only while Working() has it on.
  StepTimer->setInterval(0);

  connect(Filter, &QLineEdit::textChanged, this, [this](const QString& text) {
    Guarded([&] {
      // Kept in a local because the view passed on points into it; the bytes are gone once this
      // handler returns.
      const QByteArray utf8 = text.toUtf8();
      controller_->SetFilter(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    });
  });
  // The selection model was made by setModel() above, so this connection has to come after it.
  connect(List->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
  // PaneChanged() puts one table row for each of the controller's pane rows, so the row number
  // serves as the index unchanged.
  connect(Sides, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    Guarded([&] { controller_->Unfold(static_cast<size_t>(row)); });
  });
  connect(Keep, &QPushButton::clicked, this, [this] { Guarded([&] { controller_->KeepPicked(); }); });
  connect(StepTimer, &QTimer::timeout, this, [this] { Guarded([&] { controller_->Step(); }); });

  // The three widths set above take 24 + 38 + 27 = 89 of the 130 digits, which leaves about 41 for
  // the rest.
  resize(digit * 130, List->verticalHeader()->defaultSectionSize() * 34);
}

TJournalWindow::~TJournalWindow() {
  // The list lets go of its rows while the controller they read is still there: the base's
  // destructor hides the table, which asks its model once more.
  selecting_ = true;
  StepTimer->stop();
  List->setModel(nullptr);
  // Deleted by hand although the window is its parent: the base would delete it only after
  // controller_, which it refers to, is gone.
  delete rows_;
  rows_ = nullptr;
}

void TJournalWindow::Open() {
  Guarded([&] {
    // One row more than fit, for the one partly seen at the bottom: 680 pixels at 20 a row give 34
    // + 1 = 35. A viewport lower than one row still gives 2.
    rows_->SetPage(static_cast<size_t>(std::max(1, List->viewport()->height() / List->verticalHeader()->defaultSectionSize())) + 1);
    controller_->Open();
  });
  // Outside the guard, so the window comes up even if listing the folder threw.
  show();
  raise();
  activateWindow();
  Filter->setFocus(Qt::OtherFocusReason);
}

void TJournalWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Closing only hides the window, as nothing here sets delete-on-close, so Open() can show it
    // again.
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TJournalWindow::ListChanged() {
  // The reset comes first because it clears the selection that SelectPicked() then puts back.
  rows_->Reset();
  SelectPicked();
  Status->setText(Text(controller_->Status()));
  Keep->setEnabled(controller_->CanKeep());
}

void TJournalWindow::SelectPicked() {
  // The picks stay where the rows are shown again.
  selecting_ = true;
  QItemSelection selection;
  for (const std::string& name : controller_->Picked()) {
    // A pick that has no row at present is passed over here; the controller's own picks are not
    // touched.
    if (const std::optional<size_t> row = controller_->Model().RowOf(name)) {
      const QModelIndex first = rows_->index(static_cast<int>(*row), 0);
      // The range covers all columns, since selectedRows() reports a row only when it is selected
      // in full.
      selection.select(first, rows_->index(static_cast<int>(*row), int{view::kJournalColumns} - 1));
    }
  }
  List->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  // Lowered only now: the selection signal arrives during the select() call above, and
  // SelectionChanged() must still see the flag then.
  selecting_ = false;
}

void TJournalWindow::SelectionChanged() {
  if (selecting_) return;
  Guarded([&] {
    // One row or two are passed on. None, or three and more, leave the controller's picks as they
    // were.
    std::vector<size_t> rows;
    for (const QModelIndex& index : List->selectionModel()->selectedRows()) rows.push_back(static_cast<size_t>(index.row()));
    if (rows.size() == 1) controller_->Pick(rows[0]);
    if (rows.size() == 2) {
      // The one picked before the other is still the first of the controller's picks.
      const std::string first = controller_->Picked().empty() ? std::string() : controller_->Picked().front();
      const std::optional<size_t> earlier = controller_->Model().RowOf(first);
      // The selection's order need not be the order of the clicks. With row 7 picked and row 3
      // added, rows may hold 3, 7; the earlier pick is 7, so they are swapped and PickTwo gets 7,
      // 3.
      if (earlier && *earlier == rows[1]) std::swap(rows[0], rows[1]);
      controller_->PickTwo(rows[0], rows[1]);
    }
    Keep->setEnabled(controller_->CanKeep());
  });
}

void TJournalWindow::PaneChanged() {
  switch (controller_->Pane()) {
    case view::JournalPane::kNone:
      Changes->setPlainText(tr("Pick a launch to compare this launch with it; pick a second one (Ctrl+click) to "
                               "see the two side by side."));
      Pane->setCurrentWidget(Changes);
      return;
    case view::JournalPane::kChanges: {
      QString text;
      for (const std::string& line : controller_->PaneLines()) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += Text(line);
      }
      Changes->setPlainText(text);
      Pane->setCurrentWidget(Changes);
      return;
    }
    case view::JournalPane::kSideBySide:
      break;
  }
  const std::vector<view::SideRow>& rows = controller_->PaneRows();
  // Spans of the previous fill would otherwise go on merging rows that now hold two values.
  Sides->clearSpans();
  Sides->setRowCount(static_cast<int>(std::min<size_t>(rows.size(), INT32_MAX)));
  const auto& [left, right] = controller_->PaneTitles();
  Sides->setHorizontalHeaderLabels({QString(), Text(left), Text(right)});
  QFont bold = Sides->font();
  bold.setBold(true);
  QFont italic = Sides->font();
  italic.setItalic(true);
  for (int row = 0; row < Sides->rowCount(); ++row) {
    const view::SideRow& side = rows[static_cast<size_t>(row)];
    auto* label = new QTableWidgetItem;
    // A folded row stands for rows left out; its label spans the table, and a double-click on it
    // reaches Unfold().
    if (side.folded > 0) {
      label->setText(tr("\u22ef %1 (double-click to show)").arg(Text(side.label)));
      label->setForeground(kFolded);
      label->setFont(italic);
      Sides->setItem(row, 0, label);
      // The table keeps the items of rows that remain from the last fill; setting null deletes
      // them, so no old value lingers under the span.
      Sides->setItem(row, 1, nullptr);
      Sides->setItem(row, 2, nullptr);
      Sides->setSpan(row, 0, 1, 3);
      continue;
    }
    label->setText(Text(side.label));
    if (side.heading) {
      label->setFont(bold);
      Sides->setItem(row, 0, label);
      Sides->setItem(row, 1, nullptr);
      Sides->setItem(row, 2, nullptr);
      Sides->setSpan(row, 0, 1, 3);
      continue;
    }
    // A value the launch lacks reads "(none)" in grey italics, which tells it from one that is
    // present but empty.
    auto value = [&](bool absent, const std::string& text) {
      auto* item = new QTableWidgetItem(absent ? tr("(none)") : Text(text));
      if (absent) {
        item->setForeground(kFolded);
        item->setFont(italic);
      }
      item->setToolTip(item->text());
      return item;
    };
    QTableWidgetItem* l = value(side.absent_left, side.left);
    QTableWidgetItem* r = value(side.absent_right, side.right);
    if (side.differs) {
      label->setText(QStringLiteral("\u2260 ") + label->text());
      for (QTableWidgetItem* item : {label, l, r}) item->setBackground(kDiffers);
    }
    // The table takes ownership of the items here and deletes those they replace.
    Sides->setItem(row, 0, label);
    Sides->setItem(row, 1, l);
    Sides->setItem(row, 2, r);
  }
  // Brought forward last, once the table is filled.
  Pane->setCurrentWidget(Sides);
}

void TJournalWindow::Working(bool on) {
  if (on) {
    StepTimer->start();
  } else {
    StepTimer->stop();
  }
}
