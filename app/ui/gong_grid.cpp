/*
 * Fills and reads the ten-column GO/NG grids. SetUpGoNgGrid gives each column a width, a number
 * format and an edit rule. GoNgListToGrid writes a step list into the cells. GoNgGridToList parses
 * the cells back into the same list, keeping a step's old value wherever a text does not parse or
 * is refused. ShowGoNgResult and ClearGoNgResults write only the actual, pass and step-number
 * cells. Every write is made with the grid's signals blocked, so no cell-change handler runs while
 * the code fills a grid.
 */
#include "app/ui/gong_grid.h"

#include "app/core/text_helpers.h"
#include "app/gong/gong_step_rules.h"
#include "app/ui/number_cell.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>

namespace veldar::ui {

namespace {

const QColor kSilver(192, 192, 192);
const QColor kRed(255, 0, 0);

// Numbers shown in their column's format; typed with digits and one point only.
class GoNgCellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // A text that does not parse as a number, or a column set to -1 decimals, keeps the default
  // display. Otherwise the number is rounded to the column's decimals: "1.5" in a 4-decimal column
  // shows as "1.5000".
  QString displayText(const QVariant& value, const QLocale& locale) const override {
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    if (!ok || decimals_ < 0) return QStyledItemDelegate::displayText(value, locale);
    return QString::number(number, 'f', decimals_);
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return NewNumberCellEditor(*this, parent, option, index);
  }
  void setDecimals(int decimals) { decimals_ = decimals; }

 private:
  // -1 means the column has no number format.
  int decimals_ = -1;
};

QString Number(double value) { return FormatDecimal(value); }

// Creates a missing item, then sets the editable flag again on every call. This way a cell can
// never keep an edit rule other than its column's.
QTableWidgetItem* Cell(QTableWidget* grid, int row, int column) {
  QTableWidgetItem* item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    grid->setItem(row, column, item);
  }
  // Numbers are typed; everything else comes from a picker or from the runner.
  const bool typed = column == kColSetting || column == kColUpper || column == kColLower || column == kColDelay;
  item->setFlags(typed ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
  return item;
}

// A null text only makes sure the cell exists and leaves its text as it was. An empty but non-null
// text still clears the cell.
void SetText(QTableWidget* grid, int row, int column, const QString& text) {
  QTableWidgetItem* item = Cell(grid, row, column);
  if (!text.isNull()) item->setText(text);
}

// A cell that has no item reads as an empty string.
QString CellText(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

}  // namespace

void SetUpGoNgGrid(QTableWidget* grid, bool maximized) {
  // One entry per GoNgColumn, in enum order. `decimals` gives Setting, Actual, Upper and Lower 4
  // places, Delay 2, the step number 0, and -1 (no format) to the picker and pass columns.
  static const int normal[] = {35, 45, 50, 60, 65, 50, 50, 50, 50, 50};
  static const int large[] = {35, 45, 80, 80, 60, 80, 80, 60, 60, 60};
  static const int decimals[] = {0, -1, 4, 4, -1, 4, 4, 2, -1, -1};
  const QFontMetrics metrics = grid->horizontalHeader()->fontMetrics();
  for (int c = 0; c < 10; ++c) {
    // Never narrower than the column's title.
    const QTableWidgetItem* title = grid->horizontalHeaderItem(c);
    // Adds 16 px of padding to the title's text width. A title 70 px wide therefore makes a
    // normal-view column of 50 px grow to 86 px.
    const int titleWidth = title ? metrics.horizontalAdvance(title->text()) + 16 : 0;
    grid->setColumnWidth(c, std::max(maximized ? large[c] : normal[c], titleWidth));
    // Each column gets its own delegate, parented to the grid, so the grid's lifetime governs it.
    auto* delegate = new GoNgCellDelegate(grid);
    delegate->setDecimals(decimals[c]);
    grid->setItemDelegateForColumn(c, delegate);
  }
  grid->horizontalHeader()->setStretchLastSection(false);
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
}

void GoNgListToGrid(QTableWidget* grid, const QVector<GoNgStep>& steps) {
  // Blocked signals keep this rendering from reaching the grid's cellChanged handlers. Those
  // handlers would otherwise parse the half-written grid back into the list.
  const QSignalBlocker quiet(grid);
  // Setting the row count to the list size drops any surplus rows. A list of 3 shown in a grid of
  // 5 leaves 3 rows.
  grid->setRowCount(int(steps.size()));
  for (int r = 0; r < steps.size(); ++r) {
    const GoNgStep& step = steps[r];
    SetText(grid, r, kColNumber, QString::number(r + 1));
    SetText(grid, r, kColMode, GoNgModeName(step.Mode));  // an unknown code leaves the cell
    SetText(grid, r, kColSetting, Number(step.Setting));
    // Only makes sure the actual cell exists, so an earlier result stays in place.
    Cell(grid, r, kColActual);
    SetText(grid, r, kColRead, GoNgReadChoiceName(step.ReadChoice));
    SetText(grid, r, kColUpper, Number(step.UpperLimit));
    SetText(grid, r, kColLower, Number(step.LowerLimit));
    SetText(grid, r, kColDelay, Number(step.Delay));
    SetText(grid, r, kColShort, step.Short ? QStringLiteral("YES") : QStringLiteral("NO"));
    Cell(grid, r, kColPass);
  }
}

void GoNgGridToList(const QTableWidget* grid, QVector<GoNgStep>& steps) {
  // Only rows present both in the grid and in the list are read, and extra rows on either side are
  // ignored.
  for (int r = 0; r < steps.size() && r < grid->rowCount(); ++r) {
    GoNgStep& step = steps[r];
    if (const auto mode = GoNgModeCode(TrimControl(CellText(grid, r, kColMode)))) step.Mode = *mode;
    if (const auto read = GoNgReadChoiceCode(TrimControl(CellText(grid, r, kColRead)))) step.ReadChoice = *read;
    step.Setting = ParseNumber(CellText(grid, r, kColSetting)).value_or(step.Setting);
    step.UpperLimit = ParseNumber(CellText(grid, r, kColUpper)).value_or(step.UpperLimit);
    step.LowerLimit = ParseNumber(CellText(grid, r, kColLower)).value_or(step.LowerLimit);
    // A delay the step cannot hold (GoNgStepFault) leaves the step's delay as it was.
    GoNgStep timed = step;
    timed.Delay = ParseNumber(CellText(grid, r, kColDelay)).value_or(step.Delay);
    if (GoNgStepFault(timed).isEmpty()) step.Delay = timed.Delay;
    // Any text other than "YES" after trimming, including an empty cell, clears Short.
    step.Short = TrimControl(CellText(grid, r, kColShort)) == QStringLiteral("YES");
  }
}

void ShowGoNgResult(QTableWidget* grid, int row, const GoNgStepResult& result, const QString& passText,
                    const QString& failText) {
  // A row outside the grid, or a result that has no verdict yet, writes nothing.
  if (row < 0 || row >= grid->rowCount() || !result.passed) return;
  const QSignalBlocker quiet(grid);
  Cell(grid, row, kColActual)->setText(Number(*result.actual));
  Cell(grid, row, kColPass)->setText(*result.passed ? passText : failText);
  Cell(grid, row, kColNumber)->setBackground(*result.passed ? kSilver : kRed);
}

void ClearGoNgResults(QTableWidget* grid) {
  const QSignalBlocker quiet(grid);
  // Creates any missing cells, so every row ends with empty actual and pass cells.
  for (int r = 0; r < grid->rowCount(); ++r) {
    Cell(grid, r, kColActual)->setText(QString());
    Cell(grid, r, kColPass)->setText(QString());
    Cell(grid, r, kColNumber)->setBackground(kSilver);
  }
}

}  // namespace veldar::ui
