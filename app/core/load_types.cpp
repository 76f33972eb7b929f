/*
 * Reads and writes LoadType.dat, the table of model limits, and looks models up in it.
 * ParseLoadTypes walks the bytes with ByteReader: an int32 count, then records of ten stored
 * strings each holding a name, seven limits and a precision. SerializeLoadTypes writes the same
 * image back. FindModel matches a reported code against the names by prefix.
 */
#include "app/core/load_types.h"

#include "app/core/byte_reader.h"
#include "app/core/text_helpers.h"

#include <QFile>

namespace veldar {

namespace {

constexpr int kFieldsPerRecord = 10;

QString fieldError(int record, int field, const QString& text) {
  // Record and field are reported one-based, so record index 0, field index 1 reads as record 1,
  // field 2.
  return QStringLiteral("LoadType.dat: record %1, field %2 (\"%3\") is not a valid number.")
      .arg(record + 1).arg(field + 1).arg(text);
}

// Plain decimal form with at most 6 decimals: the number parser reads no exponent and no sign.
QByteArray formatNumber(double value) {
  // Example: 1.5 formats as "1.500000"; the loop strips it to "1.5". 20.0 becomes "20." and then
  // "20".
  QByteArray text = QByteArray::number(value, 'f', 6);
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  return text;
}

}  // namespace

bool ParseLoadTypes(const QByteArray& bytes, TLoadTypeInfo& out, QString& error) {
  ByteReader reader(bytes);
  std::int32_t count = 0;
  if (!reader.i32(count)) {
    error = QStringLiteral("LoadType.dat is too short to hold its record count.");
    return false;
  }
  // Only the low byte counts, and it includes one extra. A count of 0x0105 gives 5 - 1 = 4
  // records. A low byte of 0 gives -1, so the loop reads nothing and an empty table is returned as
  // success.
  const int records = (count & 0xFF) - 1;
  TLoadTypeInfo table;
  for (int r = 0; r < records; ++r) {
    QString fields[kFieldsPerRecord];
    for (int f = 0; f < kFieldsPerRecord; ++f) {
      QByteArray text;
      if (!reader.storedString(text)) {
        error = QStringLiteral("LoadType.dat is truncated: it announces %1 models but ends in model %2.")
                    .arg(records).arg(r + 1);
        return false;
      }
      fields[f] = QString::fromLatin1(text);
    }
    TLoadType model;
    model.name = fields[0];
    // File order: max V, max I, max P, min V, min I, min P, min R.
    double* const targets[] = {&model.maxVoltage, &model.maxCurrent, &model.maxPower, &model.minVoltage,
                               &model.minCurrent, &model.minPower, &model.minResistance};
    for (int f = 0; f < 7; ++f) {
      const std::optional<double> value = ParseNumber(fields[f + 1]);
      if (!value) {
        error = fieldError(r, f + 1, fields[f + 1]);
        return false;
      }
      *targets[f] = *value;
    }
    bool ok = false;
    // The precision must be a whole number from 0 to 255; anything else fails the whole parse.
    const int precision = TrimControl(fields[8]).toInt(&ok);
    if (!ok || precision < 0 || precision > 255) {
      error = fieldError(r, 8, fields[8]);
      return false;
    }
    model.precision = static_cast<std::uint8_t>(precision);
    table.push_back(model);
  }
  // `out` changes only on success; every early return leaves the caller's table as it was.
  out = std::move(table);
  return true;
}

bool ReadLoadTypeFile(const QString& path, TLoadTypeInfo& out, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
  }
  return ParseLoadTypes(file.readAll(), out, error);
}

QByteArray SerializeLoadTypes(const TLoadTypeInfo& table) {
  QByteArray bytes;
  // Writes size + 1 to match the reader's minus one. The reader keeps only the low byte, so a
  // table reads back whole only up to 254 models.
  appendI32(bytes, static_cast<std::int32_t>(table.size() + 1));
  for (const TLoadType& model : table) {
    appendStoredString(bytes, model.name.toLatin1());
    for (double value : {model.maxVoltage, model.maxCurrent, model.maxPower, model.minVoltage, model.minCurrent,
                         model.minPower, model.minResistance})
      appendStoredString(bytes, formatNumber(value));
    appendStoredString(bytes, QByteArray::number(model.precision));
    // The tenth field is written empty.
    appendStoredString(bytes, QByteArray());
  }
  return bytes;
}

std::optional<TLoadType> FindModel(const TLoadTypeInfo& table, const QString& code) {
  // Prefix match: code "AB" finds the first name starting with "AB", so file order decides among
  // several matches.
  const QString wanted = TrimControl(code).toUpper();
  if (wanted.isEmpty()) return std::nullopt;  // an empty answer names no model
  for (const TLoadType& model : table) {
    if (TrimControl(model.name).toUpper().left(wanted.size()) == wanted) return model;
  }
  return std::nullopt;
}

}  // namespace veldar
