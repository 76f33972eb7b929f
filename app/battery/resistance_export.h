// The internal resistance measured during discharges, as a table written out beside the samples'
// export: one row per measurement, with its run, time, charge and spread.
#pragma once

#include "app/battery/internal_resistance.h"
#include "app/records/table_export.h"

#include <QSqlDatabase>
#include <QVector>

namespace veldar {

// The table's columns, with no rows yet.
void StartResistanceTable(ExportTable& table);
// The rows of the measurements `series` of run `run`, in the order given.
void AddResistanceRows(qint64 run, const QVector<ResistanceReading>& series, ExportTable& table);

// The measurements of `runs` in a records file, by run and then in the order taken; false with
// the reason in `error`.
bool BatteryResistanceTable(QSqlDatabase& db, const QVector<qint64>& runs, ExportTable& table, QString& error);

// The file the measurements go to beside an export written to `exportPath`: "pack.xlsx" gives
// "pack-resistance.xlsx".
QString ResistanceExportPath(const QString& exportPath);

}  // namespace veldar
