/*
 * Stores the polling options as keys of the Polling group in an INI file through QSettings. A
 * missing file, a missing key or a bad value leaves the default from PollOptions. The minimum
 * spacing is clamped into 0..kMaximumMinimumSpacingMs both on reading and on writing, so a
 * hand-edited file cannot push it out of range.
 */
#include "app/core/poll_options.h"

#include <QSettings>

#include <algorithm>

namespace veldar {

namespace {
const QString kFastFramingKey = QStringLiteral("Polling/FastFraming");
const QString kFastPollingKey = QStringLiteral("Polling/FastPolling");
const QString kMinimumSpacingKey = QStringLiteral("Polling/MinimumSpacingMs");
}  // namespace

QString PollOptionsFileName() { return QStringLiteral("Options.ini"); }

PollOptions ReadPollOptions(const QString& path) {
  const QSettings settings(path, QSettings::IniFormat);
  PollOptions options;
  options.fastFraming = settings.value(kFastFramingKey, options.fastFraming).toBool();
  options.fastPolling = settings.value(kFastPollingKey, options.fastPolling).toBool();
  bool number = false;
  // The ok flag tells a number from a missing or non-numeric value, which keeps the default: "abc"
  // leaves 10, and "5000" is clamped to 1000.
  const int spacing = settings.value(kMinimumSpacingKey).toInt(&number);
  if (number) options.minimumSpacingMs = std::clamp(spacing, 0, kMaximumMinimumSpacingMs);
  return options;
}

bool WritePollOptions(const QString& path, const PollOptions& options) {
  // QSettings writes the whole file anew into a temporary file and renames it over the old one.
  QSettings settings(path, QSettings::IniFormat);
  settings.setValue(kFastFramingKey, options.fastFraming);
  settings.setValue(kFastPollingKey, options.fastPolling);
  settings.setValue(kMinimumSpacingKey, std::clamp(options.minimumSpacingMs, 0, kMaximumMinimumSpacingMs));
  // sync() flushes the file before status() is read, so a failed write shows in the result.
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace veldar
