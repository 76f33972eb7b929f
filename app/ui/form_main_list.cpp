// The Program page: the list grid with its editing rules, row menu, fill dialog, clipboard and
// printing, the run-times and time-unit choices and the list program's run.
#include "app/core/mode_rules.h"
#include "app/core/poll_engine.h"
#include "app/core/text_helpers.h"
#include "app/ui/form_fixed_select.h"
#include "app/ui/form_main_sequencers.h"
#include "app/ui/instrument_widgets.h"
#include "app/ui/number_cell.h"
#include "app/ui/value_field.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>

namespace veldar::ui {

namespace {

// Grid columns: 0 is the read-only step number, 1 is the value, 2 is the time.
constexpr int kValueColumn = 1;
constexpr int kTimeColumn = 2;
// Lowest step time, applied when the time unit is seconds.
constexpr double kLeastSeconds = 0.5;
// Heading text of the value column for each mode index.
constexpr int kValueHeading[kModeCount] = {6, 5, 134, 135};
// The position in this array is cast to RunTimesChoice, so the order must follow that enum.
constexpr const char* kRunTimes[] = {"RadioRunOnce", "RadioRunRepeat", "RadioRunCustom"};

// Cells hold the shortest decimal text; the grid shows them with its column's format.
class ListCellFormat : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Set by rebuildList from the model's precision.
  int valueDecimals = 3;
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // The cell's own text stays in shortest form and only the shown text is formatted; text that
    // does not parse shows as 0. With valueDecimals 3, "1.5" shows as "1.500", a time of "2" shows
    // as "2.0000" and step 7 shows as "  7".
    const double number = ParseNumber(index.data().toString()).value_or(0);
    if (index.column() == 0) option->text = QString::asprintf("%3.0f", number);
    if (index.column() == kValueColumn) option->text = QString::asprintf("%3.*f", valueDecimals, number);
    if (index.column() == kTimeColumn) option->text = QString::asprintf("%5.4f", number);
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return NewNumberCellEditor(*this, parent, option, index);
  }
};

// Returns 0 for a missing cell or for text that does not parse.
double cellNumber(const QTableWidgetItem* item) { return item ? ParseNumber(item->text()).value_or(0) : 0; }

}  // namespace

void SequencerPages::bindList() {
  grid_ = child<QTableWidget>("TeThemeStringGridList");
  grid_->setItemDelegate(new ListCellFormat(grid_));
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid_, &QWidget::customContextMenuRequested, this, &SequencerPages::showListMenu);
  connect(grid_, &QTableWidget::cellChanged, this, &SequencerPages::listCellChanged);
  auto* menu = child<QMenu>("PopupMenuList");
  const auto item = [menu](const char* name) { return menu->findChild<QAction*>(QString::fromLatin1(name)); };
  // Wraps a row edit: the grid is first committed into the current mode's list, the edit runs, and
  // then the grid is rebuilt from the list. The row is clamped to 0 to size-1, and to 0 for an
  // empty list. For example, no current row (-1) gives 0, and row 10 in a four-step list gives 3.
  const auto rowEdit = [this](auto edit) {
    return [this, edit] {
      commitList();
      ListProgram& list = sequencers_.store().lists[static_cast<std::size_t>(poll_.modeIndex())];
      edit(list, std::clamp(grid_->currentRow(), 0, std::max<int>(0, static_cast<int>(list.size()) - 1)));
      rebuildList();
    };
  };
  // Append ignores the row and always adds at the end.
  connect(item("MenuListItemAppend"), &QAction::triggered, this, rowEdit([](ListProgram& list, int) { list.append(TListStep{}); }));
  connect(item("MenuListItemInsert"), &QAction::triggered, this, rowEdit([](ListProgram& list, int row) {
            // Insert and delete act at the clamped current row; the isEmpty guards stop them from
            // acting on row 0 of an empty list.
            if (!list.isEmpty()) list.insert(row, TListStep{});
          }));
  connect(item("MenuListItemDelete"), &QAction::triggered, this, rowEdit([](ListProgram& list, int row) {
            if (!list.isEmpty()) list.removeAt(row);
          }));
  connect(item("MenuItemListItemCopySel"), &QAction::triggered, this, &SequencerPages::copySelection);
  connect(item("MenuItemListItemPaustSel"), &QAction::triggered, this, &SequencerPages::pasteSelection);
  connect(item("MenuItemListItemAppendSel"), &QAction::triggered, this, &SequencerPages::appendSelectedRows);
  connect(item("MenuListItemFixedby"), &QAction::triggered, this, &SequencerPages::fillSelection);
  connect(item("MenuListItemPrint"), &QAction::triggered, this, &SequencerPages::printList);

  ListRunner& list = sequencers_.list();
  // A click on any page tab puts the list back to its first step.
  connect(child<QTabWidget>("TeThemePageControl"), &QTabWidget::tabBarClicked, this, [&list] { list.ResetPosition(); });
  passes_ = child<QSpinBox>("TeThemeSpinEdit");
  for (int choice = 0; choice < 3; ++choice) {
    // The passes spin box shows only for the Custom choice, but its value is passed with every
    // choice.
    connect(child<QRadioButton>(kRunTimes[choice]), &QRadioButton::toggled, this, [this, &list, choice](bool on) {
      if (!on) return;
      list.setRunTimes(static_cast<RunTimesChoice>(choice), passes_->value());
      passes_->setVisible(choice == static_cast<int>(RunTimesChoice::Custom));
    });
  }
  // A change in passes keeps the current run-times choice.
  connect(passes_, &QSpinBox::valueChanged, this, [&list](int passes) { list.setRunTimes(list.runTimes(), passes); });
  connect(child<QComboBox>("ComboBox1"), &QComboBox::currentIndexChanged, this,
          [&list](int index) { list.setTimeUnit(static_cast<TimeUnit>(index)); });
  // Both Step and Run commit the grid first, so values still being typed are used.
  connect(child<QPushButton>("sbStepProgram"), &QPushButton::clicked, this, [this, &list] {
    commitList();
    list.Step();
  });
  connect(child<QPushButton>("sbRunProgram"), &QPushButton::clicked, this, [this, &list] {
    commitList();
    list.Run();
    showList();
  });
  connect(child<QPushButton>("TeThemeButton2"), &QPushButton::clicked, this, [&list] { list.Stop(); });
  connect(child<QPushButton>("TeThemeButton4"), &QPushButton::clicked, this, [&list] { list.Pause(); });
}

void SequencerPages::showList() {
  const ListRunner& list = sequencers_.list();
  // The run just ended: the input switch shows off until the next reading tells the truth.
  if (listShownRunning_ && !list.running()) child<ToggleSwitch>("iSwitchToggleRun")->setChecked(false);
  // Remembering the shown state makes the switch reset happen once, at the transition from running
  // to stopped.
  listShownRunning_ = list.running();
  child<QWidget>("Panel2")->setVisible(list.running());
  auto* run = child<QPushButton>("sbRunProgram");
  // The run button is unchecked every time, so it never stays pressed.
  run->setChecked(false);
  run->setVisible(!list.running());
  const bool showsPasses = list.runTimes() != RunTimesChoice::Once;
  child<QWidget>("LabelRunTimes")->setVisible(showsPasses);
  auto* counter = child<QLabel>("StaticText9");
  counter->setVisible(showsPasses);
  counter->setText(QString::number(list.passCounter()));
  child<QLabel>("LabelProgramAllSteps")->setText(counted(kAllStepsText, list.stepCount()));
  child<QLabel>("LabelProgramCurrentStep")
      ->setText(counted(kCurrentStepText, list.currentStep()));
  child<QPushButton>("TeThemeButton4")->setText(pauseCaption(list.paused()));
  // currentStep is 1-based and 0 means not started: step 3 selects grid row 2, and step 0 selects
  // nothing.
  if (list.currentStep() > 0 && list.currentStep() <= grid_->rowCount()) grid_->setCurrentCell(list.currentStep() - 1, kValueColumn);
}

// Copies value and time from the grid into the current mode's list, covering only rows that exist
// in both. An empty list is left alone.
void SequencerPages::commitList() {
  ListProgram& list = sequencers_.store().lists[static_cast<std::size_t>(poll_.modeIndex())];
  if (list.isEmpty()) return;
  for (int row = 0; row < grid_->rowCount() && row < list.size(); ++row)
    list[row] = {cellNumber(grid_->item(row, kValueColumn)), cellNumber(grid_->item(row, kTimeColumn))};
}

void SequencerPages::rebuildList() {
  const int mode = poll_.modeIndex();
  const ListProgram& list = sequencers_.store().lists[static_cast<std::size_t>(mode)];
  // Precision and heading are refreshed here, so a mode or model change shows once the grid is
  // rebuilt.
  static_cast<ListCellFormat*>(grid_->itemDelegate())->valueDecimals = poll_.panel().model().precision;
  grid_->horizontalHeaderItem(kValueColumn)->setText(language_.GetText(kValueHeading[mode]));
  // Signals are blocked while the grid is refilled, so listCellChanged does not commit a
  // half-built grid back into the list.
  const QSignalBlocker quiet(grid_);
  grid_->setRowCount(static_cast<int>(list.size()));
  for (int row = 0; row < list.size(); ++row) {
    // The step-number column is read-only.
    auto* number = new QTableWidgetItem(QString::number(row + 1));
    number->setFlags(number->flags() & ~Qt::ItemIsEditable);
    grid_->setItem(row, 0, number);
    grid_->setItem(row, kValueColumn, new QTableWidgetItem(FormatDecimal(list[row].Value)));
    grid_->setItem(row, kTimeColumn, new QTableWidgetItem(FormatDecimal(list[row].Time)));
  }
  grid_->viewport()->update();
}

// A value is clamped to the model minimum and to the mode maximum; a maximum of 0 or less sets no
// upper limit. A time below half a second is raised only when the unit is seconds. For example,
// with a maximum of 30, typing 45 gives 30, and a time of 0.2 s gives 0.5.
QString SequencerPages::listCellText(int column, double number) {
  if (column == kValueColumn) {
    const int mode = poll_.modeIndex();
    const TLoadType& model = poll_.panel().model();
    const double maximum = ModeRangeFor(mode, model, record_).maximum;
    const double minimum = ModelMinimum(mode, model);
    if (maximum > 0 && number > maximum) number = maximum;
    if (number < minimum) number = minimum;
  } else if (sequencers_.list().timeUnit() == TimeUnit::Second && number < kLeastSeconds) {
    number = kLeastSeconds;
  }
  return FormatDecimal(number);
}

// Rewriting the text under a signal blocker keeps setText from re-entering this slot. The
// corrected number is then committed to the list.
void SequencerPages::listCellChanged(int row, int column) {
  QTableWidgetItem* cell = grid_->item(row, column);
  if (!cell || column == 0) return;
  {
    const QSignalBlocker quiet(grid_);
    cell->setText(listCellText(column, ParseNumber(cell->text()).value_or(0)));
  }
  commitList();
}

// With no selection, the current cell is taken as the range. Append needs a one-row range.
// Append-selected needs a range covering exactly the value and time columns. Fill needs one column
// over several rows.
void SequencerPages::showListMenu(const QPoint& at) {
  const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
  const QTableWidgetSelectionRange range =
      ranges.isEmpty() ? QTableWidgetSelectionRange(grid_->currentRow(), grid_->currentColumn(), grid_->currentRow(),
                                                    grid_->currentColumn())
                       : ranges.front();
  const bool oneRow = range.topRow() == range.bottomRow();
  const bool haveRows = grid_->rowCount() > 0;
  auto* menu = child<QMenu>("PopupMenuList");
  const auto show = [menu](const char* name, bool visible) {
    menu->findChild<QAction*>(QString::fromLatin1(name))->setVisible(visible);
  };
  show("MenuListItemAppend", oneRow);
  show("MenuListItemInsert", oneRow && haveRows);
  show("MenuListItemDelete", oneRow && haveRows);
  show("MenuItemListItemCopySel", haveRows);
  show("MenuItemListItemPaustSel", haveRows);
  show("MenuItemListItemAppendSel", range.leftColumn() == kValueColumn && range.rightColumn() == kTimeColumn && haveRows);
  show("MenuListItemFixedby", range.leftColumn() == range.rightColumn() && !oneRow && haveRows);
  show("MenuListItemPrint", haveRows);
  menu->popup(grid_->viewport()->mapToGlobal(at));
}

// Each selected row is copied to the end of the list, so the indexes of the rows still to be
// copied do not shift. The grid is committed and rebuilt for every row.
void SequencerPages::appendSelectedRows() {
  for (const QTableWidgetSelectionRange& range : grid_->selectedRanges()) {
    for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
      commitList();
      ListProgram& list = sequencers_.store().lists[static_cast<std::size_t>(poll_.modeIndex())];
      if (row < list.size()) list.append(list[row]);
      rebuildList();
    }
  }
}

// The first range's column is filled in every range, and the number column is refused. Only the
// half-second floor is applied here, whatever the time unit.
void SequencerPages::fillSelection() {
  const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
  if (ranges.isEmpty()) return;
  const int column = ranges.front().leftColumn();
  if (column == 0) return;
  TFormFixedSelect dialog(language_, window_);
  SetDisplayDecimals(dialog.iAnalogOutputFixed, column == kValueColumn ? poll_.panel().model().precision : 4);
  if (dialog.exec() != QDialog::Accepted) return;
  double value = dialog.iAnalogOutputFixed->value();
  if (column == kTimeColumn && value < kLeastSeconds) value = kLeastSeconds;
  {
    const QSignalBlocker quiet(grid_);
    for (const QTableWidgetSelectionRange& range : ranges)
      for (int row = range.topRow(); row <= range.bottomRow(); ++row) grid_->item(row, column)->setText(FormatDecimal(value));
  }
  commitList();
  grid_->viewport()->update();
}

// Tab-separated columns, one line per row.
void SequencerPages::copySelection() const {
  QStringList lines;
  for (const QTableWidgetSelectionRange& range : grid_->selectedRanges()) {
    for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
      QStringList cells;
      for (int column = range.leftColumn(); column <= range.rightColumn(); ++column)
        cells << (grid_->item(row, column) ? grid_->item(row, column)->text() : QString());
      lines << cells.join(QLatin1Char('\t'));
    }
  }
  // Rows from several ranges are joined in the order selectedRanges returns them.
  QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

// Pasting starts at the current cell, moved to the value column when it is the number column. Rows
// past the grid's end and columns past the time column are dropped. A cell that does not parse
// keeps its old text. For example, a current cell of (2, 1) with "5\t1\n6\t2" fills rows 2 and 3
// in columns 1 and 2.
void SequencerPages::pasteSelection() {
  const int top = std::max(0, grid_->currentRow());
  const int left = std::max(kValueColumn, grid_->currentColumn());
  const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  {
    const QSignalBlocker quiet(grid_);
    for (int r = 0; r < lines.size() && top + r < grid_->rowCount(); ++r) {
      const QStringList cells = lines[r].split(QLatin1Char('\t'));
      // A pasted cell keeps what a typed one would: the mode range, the half-second floor.
      for (int c = 0; c < cells.size() && left + c <= kTimeColumn; ++c)
        if (const std::optional<double> number = ParseNumber(cells[c].trimmed()))
          grid_->item(top + r, left + c)->setText(listCellText(left + c, *number));
    }
  }
  commitList();
  grid_->viewport()->update();
}

// Prints only after the print dialog is accepted. Cells print with their stored shortest text, not
// the grid's formatted text, and are HTML-escaped.
void SequencerPages::printList() {
  QPrinter printer;
  QPrintDialog dialog(&printer, window_);
  if (dialog.exec() != QDialog::Accepted) return;
  QString html = QStringLiteral("<table border=1 cellspacing=0 cellpadding=3><tr>");
  for (int column = 0; column < grid_->columnCount(); ++column)
    html += QStringLiteral("<th>%1</th>").arg(grid_->horizontalHeaderItem(column)->text().toHtmlEscaped());
  html += QStringLiteral("</tr>");
  for (int row = 0; row < grid_->rowCount(); ++row) {
    html += QStringLiteral("<tr>");
    for (int column = 0; column < grid_->columnCount(); ++column)
      html += QStringLiteral("<td>%1</td>").arg(grid_->item(row, column)->text().toHtmlEscaped());
    html += QStringLiteral("</tr>");
  }
  QTextDocument document;
  document.setHtml(html + QStringLiteral("</table>"));
  document.print(&printer);
}

}  // namespace veldar::ui
