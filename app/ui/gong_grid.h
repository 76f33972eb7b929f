// One GO/NG table view: a grid of ten columns (step number, mode, setting, actual, read choice,
// upper limit, lower limit, delay, short, pass) showing the step list. Mode, read choice and short
// are chosen from pickers only; the numbers are typed (digits and one point); actual and pass are
// written by the runner.
#pragma once

#include "app/gong/gong_records.h"
#include "app/gong/gong_step.h"

#include <QVector>

class QTableWidget;

namespace veldar::ui {

enum GoNgColumn { kColNumber, kColMode, kColSetting, kColActual, kColRead, kColUpper, kColLower, kColDelay, kColShort, kColPass };

// Column widths (each at least its title's), the number display formats and the typing rules of a
// grid; `maximized` selects the maximized view's widths.
void SetUpGoNgGrid(QTableWidget* grid, bool maximized);
// Renders `steps` into the grid; the actual and pass cells stay as they are.
void GoNgListToGrid(QTableWidget* grid, const QVector<GoNgStep>& steps);
// Parses the grid back into `steps` (one step per row); texts that name no mode or read choice leave
// the step's code as it was.
void GoNgGridToList(const QTableWidget* grid, QVector<GoNgStep>& steps);
// Writes the runner's result into row `row`: the actual value, the pass text and the step number's
// colour (silver when passed, red when failed).
void ShowGoNgResult(QTableWidget* grid, int row, const GoNgStepResult& result, const QString& passText,
                    const QString& failText);
// Empties the actual and pass cells and paints every step number silver.
void ClearGoNgResults(QTableWidget* grid);

}  // namespace veldar::ui
