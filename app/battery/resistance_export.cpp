/*
 * Builds a seven-column table of resistance measurements, one row per measurement per run, and
 * names the file it goes to beside a samples export.
 */
#include "app/battery/resistance_export.h"

#include "app/battery/battery_records.h"

#include <QDir>
#include <QFileInfo>

namespace veldar {

void StartResistanceTable(ExportTable& table) {
  using Kind = ExportColumn::Kind;
  table.columns = {{QStringLiteral("Run"), Kind::Number},          {QStringLiteral("TakenAt"), Kind::DateTime},
                   {QStringLiteral("ElapsedSeconds"), Kind::Number}, {QStringLiteral("Ah"), Kind::Number},
                   {QStringLiteral("Ohms"), Kind::Number},           {QStringLiteral("LowestOhms"), Kind::Number},
                   {QStringLiteral("HighestOhms"), Kind::Number}};
  table.rows.clear();
}

void AddResistanceRows(qint64 run, const QVector<ResistanceReading>& series, ExportTable& table) {
  for (const ResistanceReading& r : series)
    table.rows.push_back({run, r.at, static_cast<double>(r.elapsedMs) / 1000.0, r.ampereHours, r.estimate.ohms,
                          r.estimate.lowOhms, r.estimate.highOhms});
}

bool BatteryResistanceTable(QSqlDatabase& db, const QVector<qint64>& runs, ExportTable& table, QString& error) {
  // Clears earlier rows, so with no runs the table has only its columns and the result is true.
  StartResistanceTable(table);
  for (const qint64 run : runs) {
    const QVector<ResistanceReading> series = ReadBatteryResistance(db, run, error);
    // A failure is taken to be any text in `error` after the read.
    if (!error.isEmpty()) return false;
    AddResistanceRows(run, series, table);
  }
  return true;
}

QString ResistanceExportPath(const QString& exportPath) {
  const QFileInfo file(exportPath);
  // Examples: "pack.tar.xlsx" gives "pack.tar-resistance.xlsx"; "pack", with no suffix, gives
  // "pack-resistance".
  const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
  return file.dir().filePath(file.completeBaseName() + QStringLiteral("-resistance") + suffix);
}

}  // namespace veldar
