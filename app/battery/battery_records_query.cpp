/*
 * Builds and runs the SQL that reads, counts, pages, lists the runs of, exports and deletes the
 * rows of the samples table of a battery records file. FilterClause and BindFilter go together:
 * the first writes a where clause with named parameters, and the second binds those same names.
 * The forDelete flag must be the same in both calls. SelectRows joins them for every read, so
 * reads use Date1 and Date2, and only DeleteBatteryRecords uses OldDate and NewDate. Rows come
 * back through BatteryRowOf, which reads columns by position, so each select of whole rows uses
 * kRowColumns in its order.
 */
#include "app/battery/battery_records_query.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace veldar {

namespace {

// Times are parsed from this fixed-width form with milliseconds and bound in it, e.g.
// 14:30:05.250.
const QString kTimeFormat = QStringLiteral("HH:mm:ss.zzz");

QString Samples() { return QuoteIdentifier(QString::fromLatin1(kBatterySamplesTable)); }

// This order is the order in which BatteryRowOf reads by position: key, date, time, volts, amps,
// ampere hours, watt hours, run.
const QString kRowColumns = QStringLiteral("\"Key\", CurrentDate, CurrentTime, Voltage, CurrentCurrent, Ah, Wh, Run");

}  // namespace

// Reads by column index, not by name, so any select fed to it must list its columns as kRowColumns
// does; Ah is kept as text while the other numbers are converted.
BatteryRecordRow BatteryRowOf(const QSqlQuery& query) {
  return {query.value(0).toLongLong(), QDate::fromString(query.value(1).toString(), Qt::ISODate),
          QTime::fromString(query.value(2).toString(), kTimeFormat), query.value(3).toDouble(),
          query.value(4).toDouble(), query.value(5).toString(), query.value(6).toDouble(),
          query.value(7).toLongLong()};
}

namespace {

// Copies the driver's error text and returns false, so callers can write "return Fail(...)" or
// "exec() || Fail(...)".
bool Fail(const QSqlQuery& query, QString& error) {
  error = query.lastError().text();
  return false;
}

// A forward-only query over the rows `filter` selects, oldest first, `tail` after the order.
bool SelectRows(QSqlQuery& query, const QString& columns, const RecordsFilter& filter, const QString& tail, QString& error) {
  query.setForwardOnly(true);
  // The filter's values go in as bound parameters; only the fixed column list, the table name and
  // the tail are pasted into the text.
  if (!query.prepare(QStringLiteral("select ") + columns + QStringLiteral(" from ") + Samples() + FilterClause(filter, false) + tail))
    return Fail(query, error);
  BindFilter(query, filter, false);
  return query.exec() || Fail(query, error);
}

}  // namespace

// Example: with both flags set and not for delete, this gives " where (CurrentDate>=:Date1 And
// CurrentDate<=:Date2) and (CurrentTime>=:OldTime And CurrentTime<=:NewTime)". With neither flag
// it gives an empty string, so the statement covers every row.
QString FilterClause(const RecordsFilter& filter, bool forDelete) {
  QStringList parts;
  if (filter.byDate)
    parts << (forDelete ? QStringLiteral("(CurrentDate>=:OldDate And CurrentDate<=:NewDate)")
                        : QStringLiteral("(CurrentDate>=:Date1 And CurrentDate<=:Date2)"));
  if (filter.byTime) parts << QStringLiteral("(CurrentTime>=:OldTime And CurrentTime<=:NewTime)");
  return parts.isEmpty() ? QString() : QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
}

void BindFilter(QSqlQuery& query, const RecordsFilter& filter, bool forDelete) {
  if (filter.byDate) {
    // Dates are bound as ISO text (YYYY-MM-DD), the same form that BatteryRowOf parses back.
    query.bindValue(forDelete ? QStringLiteral(":OldDate") : QStringLiteral(":Date1"), filter.fromDate.toString(Qt::ISODate));
    query.bindValue(forDelete ? QStringLiteral(":NewDate") : QStringLiteral(":Date2"), filter.toDate.toString(Qt::ISODate));
  }
  if (filter.byTime) {
    // Whole seconds in the pickers: the upper bound takes in the whole of its second.
    query.bindValue(QStringLiteral(":OldTime"), filter.fromTime.toString(kTimeFormat));
    // Example: a toTime of 14:30:05 binds "14:30:05.999", so a sample stamped 14:30:05.400 is
    // kept.
    query.bindValue(QStringLiteral(":NewTime"), QTime(filter.toTime.hour(), filter.toTime.minute(), filter.toTime.second(), 999).toString(kTimeFormat));
  }
}

std::optional<QVector<BatteryRecordRow>> ReadBatteryRecords(QSqlDatabase& db, const RecordsFilter& filter,
                                                            QString& error) {
  QSqlQuery query(db);
  // Returns nullopt only when prepare or exec fails; a filter that matches nothing gives an empty
  // vector.
  if (!SelectRows(query, kRowColumns, filter, QStringLiteral(" order by \"Key\""), error)) return std::nullopt;
  QVector<BatteryRecordRow> rows;
  while (query.next()) rows.push_back(BatteryRowOf(query));
  return rows;
}

bool CountBatteryRecords(QSqlDatabase& db, const RecordsFilter& filter, qint64& count, QString& error) {
  QSqlQuery query(db);
  if (!SelectRows(query, QStringLiteral("count(*)"), filter, QString(), error)) return false;
  // count(*) yields one row, so having no row here means the read itself failed.
  if (!query.next()) return Fail(query, error);
  count = query.value(0).toLongLong();
  return true;
}

bool PageOfBatteryRecords(QSqlDatabase& db, const RecordsFilter& filter, qint64 offset, int limit,
                          QVector<BatteryRecordRow>& rows, QString& error) {
  QSqlQuery query(db);
  // Cleared first, so a failed call leaves no rows from an earlier page.
  rows.clear();
  // Ordering by key keeps pages stable between calls: limit 100 with offset 200 gives the 201st to
  // 300th matching keys.
  if (!SelectRows(query, kRowColumns, filter,
                  QStringLiteral(" order by \"Key\" limit %1 offset %2").arg(limit).arg(offset), error))
    return false;
  while (query.next()) rows.push_back(BatteryRowOf(query));
  return true;
}

bool RunsOfBatteryRecords(QSqlDatabase& db, const RecordsFilter& filter, QVector<qint64>& runs, QString& error) {
  QSqlQuery query(db);
  runs.clear();
  // With distinct and order by Run, each run number comes once and in ascending order: rows of
  // runs 3, 1, 3 give 1, 3.
  if (!SelectRows(query, QStringLiteral("distinct Run"), filter, QStringLiteral(" order by Run"), error)) return false;
  while (query.next()) runs.push_back(query.value(0).toLongLong());
  return true;
}

// Uses its own select instead of SelectRows because it filters by key range and run; the
// positional values are bound in the order the three "?" appear.
bool BatteryRowFrom(QSqlDatabase& db, qint64 run, qint64 key, qint64 last, BatteryRecordRow& row, QString& error) {
  QSqlQuery query(db);
  query.setForwardOnly(true);
  // "+Run": the key range leads, not the index of the runs.
  query.prepare(QStringLiteral("select ") + kRowColumns + QStringLiteral(" from ") + Samples() +
                QStringLiteral(" where \"Key\" between ? and ? and +Run = ? order by \"Key\" limit 1"));
  query.addBindValue(key);
  query.addBindValue(last);
  query.addBindValue(run);
  if (!query.exec()) return Fail(query, error);
  // When no row matches, this returns false without touching error.
  if (!query.next()) return false;
  row = BatteryRowOf(query);
  return true;
}

// Each entry is a title, a kind and a count of decimals: 0 on the whole numbers and -1 on the
// date, time and text columns. The order must match BatteryExportRow.
QVector<ExportColumn> BatteryExportColumns() {
  using Kind = ExportColumn::Kind;
  return {{QStringLiteral("Key"), Kind::Number, 0},           {QStringLiteral("CurrentDate"), Kind::Date, -1},
          {QStringLiteral("CurrentTime"), Kind::Time, -1},    {QStringLiteral("Voltage"), Kind::Number, 3},
          {QStringLiteral("CurrentCurrent"), Kind::Number, 3}, {QStringLiteral("Ah"), Kind::Text, -1},
          {QStringLiteral("Wh"), Kind::Number, 4},            {QStringLiteral("Run"), Kind::Number, 0}};
}

QVector<QVariant> BatteryExportRow(const BatteryRecordRow& r) {
  // The field order follows BatteryExportColumns; Ah stays the text the store gave.
  return {r.key, r.date, r.time, r.volts, r.amps, r.ampereHours, r.wattHours, r.run};
}

BatteryExportRows::BatteryExportRows() = default;
BatteryExportRows::~BatteryExportRows() = default;

bool BatteryExportRows::open(QSqlDatabase& db, const RecordsFilter& filter, QString& error) {
  auto query = std::make_unique<QSqlQuery>(db);
  if (!SelectRows(*query, kRowColumns, filter, QStringLiteral(" order by \"Key\""), error)) return false;
  take(std::move(query));
  return true;
}

void BatteryExportRows::take(std::unique_ptr<QSqlQuery> query) {
  // Resets the count and the error, so an object given a new query starts afresh; the object then
  // owns the query.
  read_ = 0;
  error_.clear();
  query_ = std::move(query);
}

bool BatteryExportRows::next(QVector<QVariant>& row) {
  // A recorded error, a cancel included, ends the rows for good, and so does having no query yet.
  if (!error_.isEmpty() || !query_) return false;
  // Asked before reading the next row whenever read_ is a positive multiple of 1000: the 1001st
  // call passes 1000 to progress.
  if (progress && read_ > 0 && read_ % 1000 == 0 && !progress(read_)) {
    error_ = QStringLiteral("Export cancelled.");
    return false;
  }
  // The end of the rows and a read failure both return false; only a failure leaves text in
  // error_, which is how a caller tells the two apart.
  if (!query_->next()) {
    if (query_->lastError().isValid()) error_ = query_->lastError().text();
    return false;
  }
  ++read_;
  row = BatteryExportRow(BatteryRowOf(*query_));
  return true;
}

int DeleteBatteryRecords(QSqlDatabase& db, const RecordsFilter& filter, QString& error) {
  QSqlQuery query(db);
  // Passes forDelete as true, so the clause uses OldDate and NewDate; BindFilter gets the same
  // flag.
  query.prepare(QStringLiteral("delete  from ") + Samples() + FilterClause(filter, true));
  BindFilter(query, filter, true);
  if (!query.exec()) {
    error = query.lastError().text();
    return -1;
  }
  // -1 is kept for failure; on success this is the count of deleted rows.
  return query.numRowsAffected();
}

}  // namespace veldar
