/*
 * Turns the model list text into a load-type table, one model per line that is neither blank nor a
 * '#' comment, and stops at the first bad row. The parsed table replaces `out` only after the
 * whole text passed, so on failure the caller's table is left as it was.
 */
#include "tools/datagen/model_rows.h"

#include <QRegularExpression>

namespace datagen {

bool ParseModelRows(const QString& text, veldar::TLoadTypeInfo& out, QString& error) {
  veldar::TLoadTypeInfo table;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype lineNo = 0; lineNo < lines.size(); ++lineNo) {
    const QString line = lines[lineNo].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    // Columns after the ninth are read past and ignored.
    const QStringList columns = line.split(QRegularExpression(QStringLiteral("\\s+")));
    bool ok = columns.size() >= 9;
    double numbers[7] = {};
    for (int i = 0; ok && i < 7; ++i) numbers[i] = columns[i + 1].toDouble(&ok);
    const int precision = ok ? columns[8].toInt(&ok) : 0;
    // A precision of 12, for example, is rejected. Error line numbers are counted from 1.
    if (!ok || precision < 0 || precision > 9) {
      error = QStringLiteral("line %1: expected code, seven numbers and a precision").arg(lineNo + 1);
      return false;
    }
    veldar::TLoadType model;
    model.name = columns[0];
    model.maxVoltage = numbers[0];
    model.maxCurrent = numbers[1];
    model.maxPower = numbers[2];
    model.minVoltage = numbers[3];
    model.minCurrent = numbers[4];
    model.minPower = numbers[5];
    model.minResistance = numbers[6];
    model.precision = static_cast<std::uint8_t>(precision);
    table.push_back(model);
  }
  // The limit is checked only after every row parsed.
  if (table.size() > 254) {
    error = QStringLiteral("the model table holds at most 254 models");
    return false;
  }
  out = std::move(table);
  return true;
}

}  // namespace datagen
