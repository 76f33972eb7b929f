// The battery records file "<recorder name>.db" in the "BatteryRecorder" folder: one row per
// sample (with a key, so one of two equal rows can be edited alone) and one row per discharge run
// with its running totals. Samples and totals are committed together as they arrive, so after a
// crash the file holds the run up to its last commit and the run can be continued. When the records
// live on a server, the file is the station's journal: each run, however it ends, is queued for the
// server as it ends (battery_upload.h).
#pragma once

#include "app/battery/discharge_meter.h"
#include "app/battery/internal_resistance.h"
#include "app/records/records_database.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QString>
#include <QUuid>
#include <QVector>

#include <optional>
#include <utility>

namespace veldar {

inline constexpr char kBatteryRecordsFolder[] = "BatteryRecorder";
inline constexpr char kBatterySamplesTable[] = "BatteryRecords";
inline constexpr char kBatteryRunsTable[] = "BatteryRuns";
inline constexpr char kBatteryGapsTable[] = "BatteryGaps";
inline constexpr char kBatteryResistanceTable[] = "BatteryResistance";

struct BatterySample {
  QDateTime at;
  double volts = 0;  // as shown, 3 decimals
  double amps = 0;   // as shown, 3 decimals
  QString ampereHours;  // as shown, 4 decimals
  double wattHours = 0;
};

// A time a run was not watched: from its last sample before a crash or a lost link to its
// continuation. The load may have drawn meanwhile; that charge is not known.
struct BatteryGap {
  QDateTime from;
  QDateTime until;
};

// What a run records about itself besides its samples.
struct BatteryRunInfo {
  qint64 run = 0;
  QUuid runKey;  // made by the station when the run begins; the run's key on a records server
  QDateTime started;
  QString mode;          // "CC", "CP" or "CR"
  QString endCondition;  // as chosen
  QString settings;      // the settings used, one "name=value" per line
  DischargeTotals totals;
  int listPosition = 0;
  QString ended;  // empty while the run is going on (or was interrupted)
  std::optional<double> internalResistance;
  std::optional<std::pair<double, double>> resistanceSpread;  // lowest and highest of its readings
  std::optional<double> startVoltage;
  QVector<BatteryGap> gaps;  // filled by ReadBatteryRuns
  QVector<ResistanceReading> resistanceSeries;  // measured during the run, filled by ReadBatteryRuns
};

// The file's tables, created when missing (a file written before a table existed gets it empty). False with the reason in `error`.
bool CreateBatteryTables(QSqlDatabase& db, QString& error);

class BatteryRecordsWriter {
 public:
  // Opens `path` and creates the tables; false with the reason in `error`. With a server's
  // `recordsUrl` each ended run is also queued for the server in the outbox of the data folder
  // that holds the file's records folder.
  bool Open(const QString& path, QString& error, const QString& recordsUrl = {});
  // A new run, or (with `info.run` set) the continuation of an interrupted one, whose time from its
  // last sample to `now` is recorded as not watched.
  bool BeginRun(BatteryRunInfo& info, const QDateTime& now, QString& error);
  void Append(const BatterySample& sample) { pending_.push_back(sample); }
  // A measurement of the internal resistance, written with the next commit.
  void AppendResistance(const ResistanceReading& reading) { pendingResistance_.push_back(reading); }
  int pendingSamples() const { return static_cast<int>(pending_.size()); }
  // Writes the pending samples and measurements and the run's totals in one transaction.
  bool Commit(const BatteryRunInfo& info, QString& error);
  // Commits and marks the run ended with `reason` (and queues it for the server).
  bool EndRun(BatteryRunInfo& info, const QString& reason, QString& error);
  void Close() { database_.Close(); }
  QSqlDatabase& db() { return database_.db(); }
  bool isOpen() const { return database_.isOpen(); }

 private:
  RecordsDatabase database_;
  QString path_;
  bool toServer_ = false;
  QVector<BatterySample> pending_;
  QVector<ResistanceReading> pendingResistance_;
};

QVector<BatteryGap> ReadBatteryGaps(QSqlDatabase& db, qint64 run, QString& error);
// The internal resistance measured during `run`, in the order taken.
QVector<ResistanceReading> ReadBatteryResistance(QSqlDatabase& db, qint64 run, QString& error);

// Every run of an open records file, by run number.
QVector<BatteryRunInfo> ReadBatteryRuns(QSqlDatabase& db, QString& error);

// A run from a row of a runs query whose columns are, in order: run, start (read by the caller
// into `started`), mode, end condition, settings, Ah, Wh, elapsed ms, list position, ended,
// internal resistance, start voltage, lowest and highest resistance, run key.
BatteryRunInfo BatteryRunOfRow(const QSqlQuery& query, const QDateTime& started);
// Run `run` of an open records file with its gaps; false with `error` empty when there is none.
bool ReadBatteryRun(QSqlDatabase& db, qint64 run, BatteryRunInfo& info, QString& error);
// The last run of the file at `path` that never ended (or ended as "link lost"), if any.
std::optional<BatteryRunInfo> FindInterruptedRun(const QString& path);
// How an interrupted run not continued is closed: "interrupted", or how it ended and that it was
// not continued.
QString NotContinuedEnd(const BatteryRunInfo& run);
// Marks an interrupted run ended with `reason` (and with a server's `recordsUrl` queues it for the
// server, as any ended run).
bool CloseInterruptedRun(const QString& path, qint64 run, const QString& reason, QString& error,
                         const QString& recordsUrl = {});

}  // namespace veldar
