// LoadType.dat: the models the program can drive, with their limits.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace veldar {

struct TLoadType {
  QString name;
  double maxVoltage = 0;
  double maxCurrent = 0;
  double maxPower = 0;
  double minVoltage = 0;
  double minCurrent = 0;
  double minResistance = 0;
  double minPower = 0;
  std::uint8_t precision = 0;  // decimals of CV and CW values
};

using TLoadTypeInfo = std::vector<TLoadType>;

// Parses the file's bytes: int32 count N (only its low byte decides), then N - 1 records of ten
// stored strings. Returns false with a message when the bytes end early or a number is malformed.
bool ParseLoadTypes(const QByteArray& bytes, TLoadTypeInfo& out, QString& error);
bool ReadLoadTypeFile(const QString& path, TLoadTypeInfo& out, QString& error);
// The file image of a table, as the reader expects it (used by the build-time generator).
QByteArray SerializeLoadTypes(const TLoadTypeInfo& table);

// The first record, in file order, whose trimmed upper-cased name begins with the trimmed
// upper-cased code.
std::optional<TLoadType> FindModel(const TLoadTypeInfo& table, const QString& code);

}  // namespace veldar
