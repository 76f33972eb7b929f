/*
 * Reads the mode rows line by line into a copy of the configuration and hands that copy back only
 * when every row is well formed and CC, CV, CW and CR each have exactly one row. On any failure
 * the caller's configuration is left as it was, and `error` names the first bad line by its
 * 1-based number, or the first mode with no row.
 */
#include "tools/datagen/config_defaults.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace datagen {

namespace {
const QStringList kModes = {QStringLiteral("CC"), QStringLiteral("CV"), QStringLiteral("CW"), QStringLiteral("CR")};
}

bool ApplyConfigDefaults(const QString& text, veldar::ConfigFile& config, QString& error) {
  // Steps are written into this copy as the rows are read, so an error on a later line leaves
  // `config` untouched.
  veldar::ConfigFile updated = config;
  std::array<bool, 4> seen{};
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype lineNo = 0; lineNo < lines.size(); ++lineNo) {
    const QString line = lines[lineNo].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    // The line is not empty after trimming, so `columns[0]` always exists; a stray token changes
    // the count and fails the check of five columns.
    const QStringList columns = line.split(QRegularExpression(QStringLiteral("\\s+")));
    const qsizetype mode = kModes.indexOf(columns[0]);
    // `ok` runs through the four numbers and stops at the first that fails to parse or is
    // negative; steps already set from that row stay only in the discarded copy.
    bool ok = columns.size() == 5 && mode >= 0;
    for (int kind = 0; ok && kind < 4; ++kind) {
      const double value = columns[kind + 1].toDouble(&ok);
      ok = ok && value >= 0;
      if (ok) updated.record.setStep(int(mode), veldar::StepKind(kind), value);
    }
    if (!ok) {
      error = QStringLiteral("line %1: expected CC, CV, CW or CR and four numbers not below 0").arg(lineNo + 1);
      return false;
    }
    // `std::exchange` returns the old flag, so a second CC row finds it already true and fails
    // with its own line number.
    if (std::exchange(seen[std::size_t(mode)], true)) {
      error = QStringLiteral("line %1: a second row for %2").arg(lineNo + 1).arg(columns[0]);
      return false;
    }
  }
  for (std::size_t mode = 0; mode < seen.size(); ++mode) {
    if (!seen[mode]) {
      error = QStringLiteral("no row for %1").arg(kModes[qsizetype(mode)]);
      return false;
    }
  }
  config = updated;
  return true;
}

}  // namespace datagen
