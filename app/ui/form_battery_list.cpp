// The battery window's current list: the grid, its time unit and Repeat, the row menu, and the
// list's import and export as a workbook.
#include "app/battery/discharge_list_xlsx.h"
#include "app/core/text_helpers.h"
#include "app/ui/file_chooser.h"
#include "app/ui/form_battery.h"
#include "app/ui/message_box.h"
#include "app/ui/number_cell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace veldar::ui {

namespace {

// Column 0 holds the step duration in the selected unit and column 1 holds the current; every
// method here reads and writes the grid by these indices.
constexpr int kDurationColumn = 0, kCurrentColumn = 1;
const QString kWorkbookFilter = QStringLiteral("Excel workbooks (*.xlsx)");

// Returns empty for a missing item or empty text, but 0 for text that ParseNumber rejects, so
// "abc" reads as 0 even when empty is 1.
double CellNumber(const QTableWidget* grid, int row, int column, double empty) {
  const QTableWidgetItem* item = grid->item(row, column);
  if (!item || item->text().isEmpty()) return empty;
  return ParseNumber(item->text()).value_or(0.0);
}

}  // namespace

// Adds the list group to the left column: Repeat and the time unit, the grid, and the import and
// export buttons. The combo starts at s, the second item, and shownUnit_ starts at 1; the two must
// agree for the first unit conversion to be correct.
void TFormBattery::buildList(QWidget* page) {
  auto* group = new QGroupBox(LanguageText(language_, 202, "Discharge Current List "), page);
  group->setObjectName(QStringLiteral("GroupList"));
  auto* layout = new QVBoxLayout(group);
  auto* options = new QHBoxLayout;
  repeat_ = new QCheckBox(LanguageText(language_, 34, "Repeat"), group);
  repeat_->setObjectName(QStringLiteral("CheckBox1"));
  unit_ = new QComboBox(group);
  unit_->setObjectName(QStringLiteral("TeThemeComboBox1"));
  unit_->addItems({LanguageText(language_, 250, "ms"), LanguageText(language_, 242, "s"),
                   LanguageText(language_, 243, "min"), LanguageText(language_, 244, "h")});
  unit_->setCurrentIndex(static_cast<int>(DurationUnit::Seconds));
  options->addWidget(repeat_);
  options->addStretch();
  options->addWidget(new QLabel(LanguageText(language_, 241, "Time Unit"), group));
  options->addWidget(unit_);
  layout->addLayout(options);
  grid_ = new QTableWidget(0, 2, group);
  grid_->setObjectName(QStringLiteral("TeThemeStringGridList"));
  grid_->setHorizontalHeaderLabels({LanguageText(language_, 22, "Time"), LanguageText(language_, 6, "Current")});
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid_->setItemDelegate(new NumberCellDelegate(grid_));
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(grid_);
  auto* fileButtons = new QHBoxLayout;
  auto* import = new QPushButton(LanguageText(language_, 251, "Import..."), group);
  import->setObjectName(QStringLiteral("TeThemeSpeedButton3"));
  auto* exportButton = new QPushButton(LanguageText(language_, 252, "Export..."), group);
  exportButton->setObjectName(QStringLiteral("TeThemeSpeedButton4"));
  fileButtons->addWidget(import);
  fileButtons->addWidget(exportButton);
  layout->addLayout(fileButtons);
  page->layout()->addWidget(group);

  connect(import, &QPushButton::clicked, this, [this] { ImportClick(); });
  connect(exportButton, &QPushButton::clicked, this, [this] { ExportClick(); });
  connect(unit_, &QComboBox::currentIndexChanged, this, [this](int index) { unitChanged(index); });
  connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) { cellEdited(row, column); });
  // The menu is rebuilt on each right-click and runs modally; the click position is in viewport
  // coordinates, so it is mapped from the viewport to the screen.
  connect(grid_, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(LanguageText(language_, 75, "AppendLine"), this, [this] { AppendLine(); });
    menu.addAction(LanguageText(language_, 77, "DeleteLine"), this, [this] { DeleteLine(); });
    menu.addAction(LanguageText(language_, 224, "DeleteAllLine"), this, [this] { DeleteAllLine(); });
    menu.exec(grid_->viewport()->mapToGlobal(at));
  });
}

// Replaces every row with the given steps; signals are blocked so that cellChanged does not round
// each value as it is inserted.
void TFormBattery::fillGrid(const QVector<DischargeStep>& steps) {
  const QSignalBlocker quiet(grid_);
  grid_->setRowCount(0);
  for (const DischargeStep& step : steps) {
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    grid_->setItem(row, kDurationColumn, new QTableWidgetItem(FormatDecimal(step.Duration)));
    grid_->setItem(row, kCurrentColumn, new QTableWidgetItem(FormatDecimal(step.Current)));
  }
}

// Produces one step per row in grid order; a blank or missing cell becomes emptyCell, and
// durations stay in the unit currently shown.
QVector<DischargeStep> TFormBattery::gridSteps(double emptyCell) const {
  QVector<DischargeStep> steps;
  for (int row = 0; row < grid_->rowCount(); ++row)
    steps.push_back(
        {CellNumber(grid_, row, kCurrentColumn, emptyCell), CellNumber(grid_, row, kDurationColumn, emptyCell)});
  return steps;
}

// Signals are blocked so that filling cannot trigger cellEdited; a missing item is created first,
// so every cell ends up with text.
void TFormBattery::fillEmptyCells(const QString& text) {
  const QSignalBlocker quiet(grid_);
  for (int row = 0; row < grid_->rowCount(); ++row) {
    for (const int column : {kDurationColumn, kCurrentColumn}) {
      QTableWidgetItem* item = grid_->item(row, column);
      if (!item) grid_->setItem(row, column, item = new QTableWidgetItem);
      if (item->text().isEmpty()) item->setText(text);
    }
  }
}

// Rounds a typed value down with FloorCurrent, or with FloorDuration in the current unit, and
// writes it back only when that changes it; unparseable text is left as typed. The blocker keeps
// the write-back from calling this method again.
void TFormBattery::cellEdited(int row, int column) {
  QTableWidgetItem* item = grid_->item(row, column);
  if (!item) return;
  const std::optional<double> value = ParseNumber(item->text());
  if (!value) return;
  const double kept = column == kCurrentColumn ? FloorCurrent(*value)
                                               : FloorDuration(*value, DurationUnitFromIndex(unit_->currentIndex()));
  if (kept == *value) return;
  const QSignalBlocker quiet(grid_);
  item->setText(FormatDecimal(kept));
}

// Converts every parseable duration from the unit last shown to the new unit, leaving unparseable
// text unchanged. shownUnit_ is updated first, so it always records the unit the cells are now in.
void TFormBattery::unitChanged(int index) {
  const DurationUnit from = DurationUnitFromIndex(shownUnit_), to = DurationUnitFromIndex(index);
  shownUnit_ = index;
  const QSignalBlocker quiet(grid_);
  for (int row = 0; row < grid_->rowCount(); ++row) {
    QTableWidgetItem* item = grid_->item(row, kDurationColumn);
    if (!item) continue;
    if (const std::optional<double> value = ParseNumber(item->text()))
      item->setText(FormatDecimal(ConvertDuration(*value, from, to)));
  }
}

// A new row's duration is 1 in every unit except ms, where it is 1000, one second; its current is
// 1.
void TFormBattery::AppendLine() {
  const QSignalBlocker quiet(grid_);
  const int row = grid_->rowCount();
  grid_->insertRow(row);
  const bool milliseconds = DurationUnitFromIndex(unit_->currentIndex()) == DurationUnit::Milliseconds;
  grid_->setItem(row, kDurationColumn, new QTableWidgetItem(milliseconds ? QStringLiteral("1000") : QStringLiteral("1")));
  grid_->setItem(row, kCurrentColumn, new QTableWidgetItem(QStringLiteral("1")));
}

// currentRow is -1 when no cell is current, and then nothing is removed.
void TFormBattery::DeleteLine() {
  if (grid_->currentRow() >= 0) grid_->removeRow(grid_->currentRow());
}

void TFormBattery::DeleteAllLine() { grid_->setRowCount(0); }

// A cancelled chooser returns an empty path and nothing changes; on a read error the grid is kept
// as it was. Each imported row fills the first two cells, and a shorter row leaves a cell empty
// through QStringList::value.
void TFormBattery::ImportClick() {
  const QString path = ChooseFile(this, FileChoice::Open, kWorkbookFilter);
  if (path.isEmpty()) return;
  QString error;
  const std::optional<QVector<QStringList>> rows = ReadDischargeListXlsx(path, error);
  if (!rows) {
    ShowMessage(this, QStringLiteral("导入失败") + QStringLiteral("\n") + error);  // import failed
    return;
  }
  const QSignalBlocker quiet(grid_);
  grid_->setRowCount(0);
  for (const QStringList& cells : *rows) {
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    grid_->setItem(row, kDurationColumn, new QTableWidgetItem(cells.value(0)));
    grid_->setItem(row, kCurrentColumn, new QTableWidgetItem(cells.value(1)));
  }
  // An empty workbook leaves one blank row rather than none.
  if (rows->isEmpty()) grid_->setRowCount(1);
  ShowMessage(this, QStringLiteral("导入完毕"), QMessageBox::Information);  // import finished
}

// Appends .xlsx when the chosen name lacks it in any letter case, then writes the two header
// captions and gridSteps(), with blank cells read as 0.
void TFormBattery::ExportClick() {
  QString path = ChooseFile(this, FileChoice::Save, kWorkbookFilter);
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
  QString error;
  if (!WriteDischargeListXlsx(path, grid_->horizontalHeaderItem(kDurationColumn)->text(),
                              grid_->horizontalHeaderItem(kCurrentColumn)->text(), gridSteps(), error)) {
    ShowMessage(this, error);
    return;
  }
  ShowMessage(this, QStringLiteral("导出完毕"), QMessageBox::Information);  // export finished
}

}  // namespace veldar::ui
