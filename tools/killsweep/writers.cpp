/*
 * Defines the writers that the kill sweep exercises: each has a name, the files it may leave, a
 * prepare step, a write that calls `ready` once its data is built and before the real write, and a
 * check run at the next start. Whole-file writers compare the file with the exact bytes of the old
 * and new generation, rebuilt from the generation number by the same builders the write uses.
 * Record writers open the SQLite file and expect the rows from before the kill, or those plus
 * rowsPerWrite. StrayFiles reports anything else found in the folder.
 */
#include "tools/killsweep/writers.h"

#include "tools/killsweep/outbox_writer.h"

#include "app/battery/battery_records.h"
#include "app/core/config_record.h"
#include "app/gong/gong_records.h"
#include "app/gong/gong_table_file.h"
#include "app/records/records_database.h"
#include "app/sequencers/parameter_file.h"
#include "link/serial/port_map.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlQuery>

namespace killsweep {
namespace {

// Large enough that a write takes milliseconds, so kills land inside it.
constexpr int kConfigEntries = 40000;
constexpr int kListSteps = 20000;
constexpr int kTableSteps = 20000;
// The comment lines make Ports.map large while its entry count stays at 99.
constexpr int kPortMapComments = 4000;
constexpr int kRunSteps = 2000;
constexpr int kBatterySamples = 4000;

// A file that cannot be opened reads as an empty array and is judged like any other content.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A plain write with no replace step; it serves only the Ports.map prepare, before any kill.
bool WriteAll(const QString& path, const QByteArray& bytes, QString& error) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) return true;
  error = path + QStringLiteral(": ") + file.errorString();
  return false;
}

// A whole file is the old or the new generation byte for byte, and its reader takes it.
Finding JudgeFile(const QString& path, const QByteArray& oldBytes, const QByteArray& newBytes,
                  const std::function<bool(const QString&, QString&)>& read) {
  // Bytes are compared first, and the reader runs only on a match. A file with the right bytes
  // that its reader still refuses counts as damaged, with the reader's message as the reason.
  const QByteArray found = ReadAll(path);
  Finding finding;
  // When the old and new bytes are the same, the file is judged old.
  if (found == oldBytes) finding.outcome = Outcome::Old;
  else if (found == newBytes) finding.outcome = Outcome::New;
  else finding.reason = QStringLiteral("%1 holds %2 bytes of neither generation").arg(path).arg(found.size());
  QString error;
  if (finding.outcome != Outcome::Damaged && !read(path, error)) {
    finding.outcome = Outcome::Damaged;
    finding.reason = error;
  }
  return finding;
}

veldar::ConfigFile ConfigOf(int generation) {
  // Generation 0 is the prepared state.
  veldar::ConfigFile config = veldar::DefaultConfig();
  config.record.setSinglePortMode(false);
  // Entry i is {1 + (i+g)%99, (i*7+g)%256}, so consecutive generations differ: for i=0, g=1 gives
  // {2, 1} and g=2 gives {3, 2}.
  for (int i = 0; i < kConfigEntries; ++i) config.entries.push_back({1 + (i + generation) % 99, (i * 7 + generation) % 256});
  return config;
}

veldar::ParameterFileContents ParametersOf(int generation) {
  veldar::ParameterFileContents contents;
  for (int mode = 0; mode < 4; ++mode) {
    // Each of the four mode lists gets kListSteps points. For generation 3, mode 2 and i=1000 the
    // point is {4.0, 3.0}.
    for (int i = 0; i < kListSteps; ++i) contents.lists[mode].push_back({generation + i * 0.001, 1.0 + mode});
  }
  return contents;
}

QVector<veldar::GoNgStep> StepsOf(int generation) {
  QVector<veldar::GoNgStep> steps(kTableSteps);
  // Only Setting varies: generation 2, step 3 gives 3.5.
  for (int i = 0; i < kTableSteps; ++i) steps[i].Setting = generation + i * 0.5;
  return steps;
}

QString PortMapText(int generation) {
  QString text;
  for (int i = 0; i < kPortMapComments; ++i) text += QStringLiteral("# bench %1: a line the map keeps as it stands\n").arg(i);
  // Only COM1 carries the generation. COM2 to COM99 stay fixed, which gives the 99 entries the
  // check expects.
  text += QStringLiteral("COM1=/dev/killsweep%1\n").arg(generation);
  for (int com = 2; com <= 99; ++com) text += QStringLiteral("COM%1=/dev/serial/by-id/killsweep-%1\n").arg(com);
  return text;
}

QString RecordsFile(const QString& folder, const QString& subfolder) {
  // The result is <folder>/<subfolder>/KillSweep.db.
  return QDir(folder).filePath(subfolder + QStringLiteral("/KillSweep.db"));
}

// Opens the records file as the next start does, checks it whole and counts the rows of `table`.
Finding JudgeRecords(const QString& path, const QString& table, qint64 oldRows, qint64 rowsPerWrite) {
  Finding finding;
  veldar::RecordsDatabase database;
  // Each early return leaves the outcome unset and puts the cause in reason.
  if (!database.Open(path, finding.reason)) return finding;
  QSqlQuery check(database.db());
  // SQLite's integrity_check answers with a single "ok" row when the file is whole. Anything else
  // is reported as damage.
  if (!check.exec(QStringLiteral("PRAGMA integrity_check")) || !check.next() || check.value(0).toString() != "ok") {
    finding.reason = QStringLiteral("integrity check: ") + check.value(0).toString();
    return finding;
  }
  QSqlQuery count(database.db());
  // The table name comes from the caller, so it is quoted as an identifier.
  if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM ") + veldar::QuoteIdentifier(table)) || !count.next()) {
    finding.reason = QStringLiteral("cannot count the rows of ") + table;
    return finding;
  }
  finding.rows = count.value(0).toLongLong();
  // With oldRows 4000 and rowsPerWrite 4000, a count of 4000 is old, 8000 is new, and anything
  // else, such as 6000, is damaged.
  if (finding.rows == oldRows) finding.outcome = Outcome::Old;
  else if (finding.rows == oldRows + rowsPerWrite) finding.outcome = Outcome::New;
  else finding.reason = QStringLiteral("%1 rows, before the kill %2").arg(finding.rows).arg(oldRows);
  return finding;
}

Writer ConfigWriter() {
  Writer writer;
  writer.name = QStringLiteral("Config.dat");
  writer.files = {QStringLiteral("Config.dat")};
  const auto path = [](const QString& folder) { return QDir(folder).filePath(QStringLiteral("Config.dat")); };
  writer.prepare = [path](const QString& folder, QString& error) {
    return veldar::WriteConfigFile(path(folder), ConfigOf(0), error);
  };
  writer.write = [path](const QString& folder, int generation, const std::function<void()>& ready, QString& error) {
    // The config is built before ready(), so the kill delay measured from ready() covers only
    // WriteConfigFile.
    const veldar::ConfigFile config = ConfigOf(generation);
    ready();
    return veldar::WriteConfigFile(path(folder), config, error);
  };
  writer.check = [path](const QString& folder, int oldGeneration, int newGeneration, qint64) {
    // The expected bytes are ConfigBytes of each generation, and a matching file must also read
    // back through ReadConfigFile.
    return JudgeFile(path(folder), veldar::ConfigBytes(ConfigOf(oldGeneration)), veldar::ConfigBytes(ConfigOf(newGeneration)), [](const QString& file, QString& error) {
      veldar::ConfigFile config;
      return veldar::ReadConfigFile(file, config, error);
    });
  };
  return writer;
}

Writer ParameterWriter() {
  Writer writer;
  writer.name = QStringLiteral("AllParam.Par");
  writer.files = {QString::fromLatin1(veldar::kAllParamFileName)};
  const auto path = [](const QString& folder) { return QDir(folder).filePath(QString::fromLatin1(veldar::kAllParamFileName)); };
  writer.prepare = [path](const QString& folder, QString& error) {
    return veldar::SaveParamFile(path(folder), ParametersOf(0), error);
  };
  writer.write = [path](const QString& folder, int generation, const std::function<void()>& ready, QString& error) {
    const veldar::ParameterFileContents contents = ParametersOf(generation);
    ready();
    return veldar::SaveParamFile(path(folder), contents, error);
  };
  writer.check = [path](const QString& folder, int oldGeneration, int newGeneration, qint64) {
    return JudgeFile(path(folder), veldar::EncodeParameterFile(ParametersOf(oldGeneration)),
                     veldar::EncodeParameterFile(ParametersOf(newGeneration)), [](const QString& file, QString& error) {
                       veldar::ParameterFileContents contents;
                       // Any load result other than Loaded counts as damaged.
                       return veldar::LoadParamFile(file, contents, error) == veldar::ParamLoadResult::Loaded;
                     });
  };
  return writer;
}

Writer GoNgTableWriter() {
  Writer writer;
  writer.name = QStringLiteral(".gng");
  writer.files = {QStringLiteral("KillSweep.gng")};
  const auto path = [](const QString& folder) { return QDir(folder).filePath(QStringLiteral("KillSweep.gng")); };
  writer.prepare = [path](const QString& folder, QString& error) {
    return veldar::WriteGoNgTableFile(path(folder), StepsOf(0), error);
  };
  writer.write = [path](const QString& folder, int generation, const std::function<void()>& ready, QString& error) {
    const QVector<veldar::GoNgStep> steps = StepsOf(generation);
    // As with the other file writers, the steps are built before ready(), so the kill lands in the
    // file write.
    ready();
    return veldar::WriteGoNgTableFile(path(folder), steps, error);
  };
  writer.check = [path](const QString& folder, int oldGeneration, int newGeneration, qint64) {
    return JudgeFile(path(folder), veldar::GoNgTableBytes(StepsOf(oldGeneration)),
                     veldar::GoNgTableBytes(StepsOf(newGeneration)), [](const QString& file, QString& error) {
                       QVector<veldar::GoNgStep> steps;
                       return veldar::ReadGoNgTableFile(file, steps, error);
                     });
  };
  return writer;
}

Writer PortMapWriter() {
  Writer writer;
  writer.name = QStringLiteral("Ports.map");
  // The lock file is listed so that the stray-file check accepts it.
  writer.files = {QStringLiteral("Ports.map"), QStringLiteral("Ports.map.lock")};
  const auto path = [](const QString& folder) { return QDir(folder).filePath(QStringLiteral("Ports.map")); };
  writer.prepare = [path](const QString& folder, QString& error) {
    // The prepare writes the text directly. The later writes go through PortMap::Assign, whose
    // result must equal PortMapText of the new generation byte for byte, comment lines included.
    return WriteAll(path(folder), PortMapText(0).toUtf8(), error);
  };
  writer.write = [](const QString& folder, int generation, const std::function<void()>& ready, QString& error) {
    loadlink::PortMap map(folder.toStdString());
    const std::string device = QStringLiteral("/dev/killsweep%1").arg(generation).toStdString();
    ready();
    // An Assign that returns false counts as a failed write.
    if (map.Assign(1, device)) return true;
    error = QStringLiteral("the port map was not rewritten");
    return false;
  };
  writer.check = [path](const QString& folder, int oldGeneration, int newGeneration, qint64) {
    return JudgeFile(path(folder), PortMapText(oldGeneration).toUtf8(), PortMapText(newGeneration).toUtf8(),
                     [](const QString& file, QString& error) {
                       // The reader opens the map through PortMap on the file's folder and needs
                       // all 99 entries back.
                       const auto entries = loadlink::PortMap(QFileInfo(file).absolutePath().toStdString()).Entries();
                       if (entries.size() == 99) return true;
                       error = QStringLiteral("the port map holds %1 entries").arg(entries.size());
                       return false;
                     });
  };
  return writer;
}

Writer GoNgRunWriter() {
  Writer writer;
  writer.name = QStringLiteral("GO/NG run records");
  // The expected file is given relative to the folder, matching the names StrayFiles produces.
  writer.files = {QString::fromLatin1(veldar::kGoNgRecordsFolder) + QStringLiteral("/KillSweep.db")};
  writer.rowsPerWrite = kRunSteps;
  const auto folderOf = [](const QString& folder) { return veldar::GoNgRecordsFolder(folder); };
  writer.prepare = [folderOf](const QString& folder, QString& error) {
    // The prepare appends an empty run for the KillSweep recorder, before any kill.
    return veldar::AppendGoNgRun(folderOf(folder), QStringLiteral("KillSweep"), {}, error);
  };
  writer.write = [folderOf](const QString& folder, int generation, const std::function<void()>& ready, QString& error) {
    // Each write appends one run of kRunSteps step results with the value generation×0.1, and the
    // check expects kRunSteps new rows per write.
    QVector<veldar::GoNgStepResult> results(kRunSteps, veldar::GoNgStepResult{generation * 0.1, true});
    QVector<veldar::GoNgStep> steps(kRunSteps);
    veldar::GoNgTraceability trace;
    trace.serial = QStringLiteral("SN%1").arg(generation);
    const auto run = veldar::GoNgRunRecords(steps, results, QDateTime::currentDateTime(), trace);
    ready();
    return veldar::AppendGoNgRun(folderOf(folder), QStringLiteral("KillSweep"), run, error);
  };
  // Only the row count matters here; the generations are ignored.
  writer.check = [](const QString& folder, int, int, qint64 oldRows) {
    return JudgeRecords(RecordsFile(folder, QString::fromLatin1(veldar::kGoNgRecordsFolder)), QStringLiteral("KillSweep"),
                        oldRows, kRunSteps);
  };
  return writer;
}

Writer BatteryWriter() {
  Writer writer;
  writer.name = QStringLiteral("battery samples");
  writer.files = {QString::fromLatin1(veldar::kBatteryRecordsFolder) + QStringLiteral("/KillSweep.db")};
  writer.rowsPerWrite = kBatterySamples;
  const auto path = [](const QString& folder) { return RecordsFile(folder, QString::fromLatin1(veldar::kBatteryRecordsFolder)); };
  writer.prepare = [path](const QString& folder, QString& error) {
    veldar::BatteryRecordsWriter records;
    // The prepare only opens the records file, so the first write starts from the rows that are
    // already there.
    return records.Open(path(folder), error);
  };
  writer.write = [path](const QString& folder, int generation, const std::function<void()>& ready, QString& error) {
    veldar::BatteryRecordsWriter records;
    veldar::BatteryRunInfo info;
    info.mode = QStringLiteral("CC");
    // The run is begun and its samples are appended before ready(), so the kill delay spans Commit
    // alone.
    if (!records.Open(path(folder), error) || !records.BeginRun(info, QDateTime::currentDateTime(), error)) return false;
    const QDateTime start = QDateTime::currentDateTime();
    for (int i = 0; i < kBatterySamples; ++i)
      records.Append({start.addMSecs(10 * i), 3.7 - i * 1e-5, 1.0, QString::number(generation), 0.5});
    ready();
    return records.Commit(info, error);
  };
  writer.check = [path](const QString& folder, int, int, qint64 oldRows) {
    // Rows are counted in the samples table, against kBatterySamples per write.
    return JudgeRecords(path(folder), QString::fromLatin1(veldar::kBatterySamplesTable), oldRows, kBatterySamples);
  };
  return writer;
}

}  // namespace

std::vector<Writer> AllWriters() {
  // This order is the order the sweep runs the writers in, and it numbers their scratch
  // subfolders.
  return {ConfigWriter(),  ParameterWriter(), GoNgTableWriter(),     PortMapWriter(),
          GoNgRunWriter(), BatteryWriter(),   OutboxUploadWriter()};
}

QStringList StrayFiles(const QString& folder, const QStringList& expected) {
  QStringList stray;
  const QDir root(folder);
  // Walks subdirectories and includes hidden files, but lists files only, not directories.
  QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    // Names are relative to the folder, such as "<records folder>/KillSweep.db", so they compare
    // directly with the writers' file lists.
    const QString name = root.relativeFilePath(files.next());
    if (!expected.contains(name)) stray << name;
  }
  return stray;
}

}  // namespace killsweep
