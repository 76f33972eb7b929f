// Builds the program's data files from their readable sources:
//   datagen language SOURCE.txt OUTPUT        a language file in the source's code page
//   datagen loadtypes models.txt LoadType.dat the model table
//   datagen config defaults.txt Config.dat    the default configuration with its knob steps
#include "app/core/config_record.h"
#include "app/core/language_file.h"
#include "app/core/load_types.h"
#include "tools/datagen/config_defaults.h"
#include "tools/datagen/language_source.h"
#include "tools/datagen/model_rows.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {

// Decodes the whole file as UTF-8, whatever code page the output will use. On an open failure the
// error names the path and the system's reason.
bool readText(const QString& path, QString& text, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
  }
  text = QString::fromUtf8(file.readAll());
  return true;
}

// QSaveFile writes to a temporary file and replaces the target only on commit(), so an open
// failure, a short write or a failed commit leaves any existing output as it was.
bool writeBytes(const QString& path, const QByteArray& bytes, QString& error) {
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
  error = QStringLiteral("%1: %2").arg(path, file.errorString());
  return false;
}

bool makeLanguage(const QString& sourcePath, const QString& outputPath, QString& error) {
  QString text;
  datagen::LanguageSource source;
  QByteArray bytes;
  // A read error already names its path and is returned as it is. Parse and serialize errors below
  // get the source path put in front here.
  if (!readText(sourcePath, text, error)) return false;
  if (!datagen::ParseLanguageSource(text, source, error) ||
      !veldar::SerializeLanguageFile(source.strings, source.codePage, bytes, error)) {
    error = QStringLiteral("%1: %2").arg(sourcePath, error);
    return false;
  }
  return writeBytes(outputPath, bytes, error);
}

bool makeLoadTypes(const QString& sourcePath, const QString& outputPath, QString& error) {
  QString text;
  veldar::TLoadTypeInfo table;
  if (!readText(sourcePath, text, error)) return false;
  if (!datagen::ParseModelRows(text, table, error)) {
    error = QStringLiteral("%1: %2").arg(sourcePath, error);
    return false;
  }
  return writeBytes(outputPath, veldar::SerializeLoadTypes(table), error);
}

bool makeConfig(const QString& sourcePath, const QString& outputPath, QString& error) {
  QString text;
  // The parsed defaults are applied over DefaultConfig(), not over an empty record.
  veldar::ConfigFile config = veldar::DefaultConfig();
  if (!readText(sourcePath, text, error)) return false;
  if (!datagen::ApplyConfigDefaults(text, config, error)) {
    error = QStringLiteral("%1: %2").arg(sourcePath, error);
    return false;
  }
  // The config is written by WriteConfigFile itself, not through writeBytes.
  return veldar::WriteConfigFile(outputPath, config, error);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const QString command = args.value(1);
  QString error;
  bool ok = false;
  // Each command needs exactly two paths after it, four arguments counting the program name. Any
  // other count, or an unknown command, falls through to the usage text and exit code 1.
  if (command == QLatin1String("language") && args.size() == 4) {
    ok = makeLanguage(args[2], args[3], error);
  } else if (command == QLatin1String("loadtypes") && args.size() == 4) {
    ok = makeLoadTypes(args[2], args[3], error);
  } else if (command == QLatin1String("config") && args.size() == 4) {
    ok = makeConfig(args[2], args[3], error);
  } else {
    error = QStringLiteral("usage: datagen language SOURCE OUTPUT | loadtypes MODELS OUTPUT | config DEFAULTS OUTPUT");
  }
  // Every failure, usage included, prints one line on stderr and exits 1; success exits 0.
  if (!ok) std::fprintf(stderr, "datagen: %s\n", qPrintable(error));
  return ok ? 0 : 1;
}
