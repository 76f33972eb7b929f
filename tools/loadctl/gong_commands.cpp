#include "tools/loadctl/gong_commands.h"

#include "app/core/program_directory.h"
#include "app/gong/gong_records.h"
#include "app/records/table_export.h"
#include "app/reports/gong_report.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>

#include <map>
#include <memory>
#include <string>

namespace loadctl {
namespace {

constexpr int kDone = 0, kFailed = 1, kUsage = 2;

struct RecordsCommand {
  std::string dataDir;
  std::string verb;  // export | report
  std::string name;
  std::map<std::string, std::string> values;  // --format, --out
};

// Where the command's words start: after an optional --data-dir DIR.
int CommandStart(int argc, char** argv) {
  return argc > 2 && std::string(argv[1]) == "--data-dir" ? 3 : 1;
}

bool Parse(int argc, char** argv, RecordsCommand& command) {
  int i = CommandStart(argc, argv);
  if (i == 3) command.dataDir = argv[2];
  if (argc < i + 3) return false;
  command.verb = argv[i + 1];
  command.name = argv[i + 2];
  for (i += 3; i < argc; i += 2) {
    const std::string option = argv[i];
    if ((option != "--format" && option != "--out") || i + 1 >= argc || command.values.count(option)) return false;
    command.values[option] = argv[i + 1];
  }
  if (!command.values.count("--out")) return false;
  if (command.verb == "report") return !command.values.count("--format");
  const std::string& format = command.values["--format"];
  return format == "csv" || format == "xlsx" || format == "txt";
}

int Fail(const QString& error) {
  std::fprintf(stderr, "loadctl: %s\n", qPrintable(error));
  return kFailed;
}

int Export(const QVector<veldar::GoNgRecord>& records, const RecordsCommand& command, const QString& path, std::FILE* out) {
  const veldar::ExportTable table = veldar::GoNgExportTable(records);
  const std::string& format = command.values.at("--format");
  QString error;
  if (format == "xlsx") {
    if (!veldar::WriteXlsx(table, QString::fromStdString(command.name), path, error)) return Fail(error);
  } else {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return Fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    const bool written = format == "csv" ? veldar::WriteCsv(table, file, error) : veldar::WriteTabText(table, file, error);
    if (!written) return Fail(error);
    if (!file.commit()) return Fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
  }
  std::fprintf(out, "records: %lld\nfile: %s\n", static_cast<long long>(records.size()), qPrintable(path));
  return kDone;
}

}  // namespace

bool IsGoNgRecordsCommand(int argc, char** argv) {
  const int i = CommandStart(argc, argv);
  if (argc < i + 2 || std::string(argv[i]) != "gong") return false;
  const std::string verb = argv[i + 1];
  return verb == "export" || verb == "report";
}

int GoNgRecordsMain(int argc, char** argv, std::FILE* out) {
  RecordsCommand command;
  if (!Parse(argc, argv, command)) {
    std::fputs("usage: loadctl [--data-dir DIR] gong export NAME --format csv|xlsx|txt --out FILE\n"
               "       loadctl [--data-dir DIR] gong report NAME --out FILE.pdf\n",
               stderr);
    return kUsage;
  }
  // The report lays out text, which needs fonts: a GUI application on the offscreen platform.
  if (command.verb == "report" && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int appArgc = 1;
  std::unique_ptr<QCoreApplication> app;
  if (command.verb == "report")
    app = std::make_unique<QGuiApplication>(appArgc, argv);
  else
    app = std::make_unique<QCoreApplication>(appArgc, argv);
  if (!command.dataDir.empty()) veldar::SetProgramDirectory(QString::fromStdString(command.dataDir));

  const QString folder = veldar::GoNgRecordsFolder(veldar::ProgramDirectory());
  const QString name = QString::fromStdString(command.name);
  QVector<veldar::GoNgRecord> records;
  QString error;
  if (!veldar::SearchGoNgRecords(folder, name, {}, records, error)) return Fail(error);
  const QString path = QString::fromStdString(command.values.at("--out"));
  if (command.verb == "export") return Export(records, command, path, out);
  if (!veldar::WriteReportPdf(veldar::GoNgReport(name + QStringLiteral(".db"), records), path, error)) return Fail(error);
  std::fprintf(out, "records: %lld\nfile: %s\n", static_cast<long long>(records.size()), qPrintable(path));
  return kDone;
}

}  // namespace loadctl
