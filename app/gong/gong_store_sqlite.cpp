/*
 * Implements the store over a records folder with one file per recorder name. Most calls hand
 * folder_ to the records-file functions. page keeps the last file it read open between calls, and
 * deleteTable closes that file before deleting it. yield reads every recorder's file itself: it
 * reduces each file to one row per run, sorts all runs of all files by their stored date and time,
 * and feeds them to GoNgYieldTally in that order.
 */
#include "app/gong/gong_store_sqlite.h"

#include "app/gong/gong_yield_tally.h"
#include "app/records/recorder_name.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace veldar {

namespace {

// The column a yield is grouped by, in a records file; the recorder is the file itself.
QString GroupColumn(GoNgYieldBy by, const QString& recorderName) {
  // NULL columns become '' so they group with empty values. Recorder gives the file's name as an
  // SQL string literal with its single quotes doubled, so every row of a file falls in one group;
  // example: a'b becomes 'a''b'.
  switch (by) {
    case GoNgYieldBy::Station: return QStringLiteral("COALESCE(\"Station\", '')");
    case GoNgYieldBy::Table: return QStringLiteral("COALESCE(\"Table File\", '')");
    case GoNgYieldBy::Day: return QStringLiteral("\"CurrentDate\"");
    case GoNgYieldBy::Operator: return QStringLiteral("COALESCE(\"Operator\", '')");
    case GoNgYieldBy::Recorder: break;
  }
  QString quoted = recorderName;
  return u'\'' + quoted.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// One run of one file, with the key yield() sorts by (at, file, first) and the facts handed to the
// tally.
struct TimedRun {
  QString at;  // date and time as stored, then the file and the run for ties
  int file = 0;
  // The smallest rowid of the run in its file, the last tie-break.
  qint64 first = 0;
  GoNgRunFacts facts;
};

}  // namespace

bool SqliteGoNgStore::recorderNames(QStringList& names, QString& error) {
  error.clear();
  // The folder listing cannot fail here, so `error` is only cleared.
  names = ListRecorderNames(folder_);
  return true;
}

bool SqliteGoNgStore::appendRun(const QString& recorderName, const QVector<GoNgRecord>& run, QString& error) {
  return AppendGoNgRun(folder_, recorderName, run, error);
}

std::unique_ptr<GoNgCursor> SqliteGoNgStore::cursor(const QString& recorderName, const GoNgSearch& search,
                                                    QString& error) {
  auto rows = std::make_unique<GoNgRecordCursor>();
  if (!rows->open(folder_, recorderName, search, error)) return nullptr;
  return rows;
}

bool SqliteGoNgStore::count(const QString& recorderName, const GoNgSearch& search, qint64& count, QString& error) {
  return CountGoNgRecords(folder_, recorderName, search, count, error);
}

bool SqliteGoNgStore::page(const QString& recorderName, const GoNgSearch& search, qint64 offset, int limit,
                           QVector<GoNgRecord>& records, QString& error) {
  // The file is reopened when none is open or the name changed. readingName_ is cleared first, so
  // a failed open leaves no stale name.
  if (!reading_.isOpen() || readingName_ != recorderName) {
    readingName_.clear();
    if (!OpenGoNgTable(folder_, recorderName, reading_, error)) return false;
    readingName_ = recorderName;
  }
  return PageOfGoNgRecords(reading_, recorderName, search, offset, limit, records, error);
}

bool SqliteGoNgStore::deleteRecords(const QString& recorderName, const GoNgSearch& search, int& deleted,
                                    QString& error) {
  return DeleteGoNgRecords(folder_, recorderName, search, deleted, error);
}

bool SqliteGoNgStore::deleteTable(const QString& recorderName, QString& error) {
  // The file kept open for paging is closed before it is deleted.
  if (readingName_ == recorderName) {
    reading_.Close();
    readingName_.clear();
  }
  return DeleteGoNgTable(folder_, recorderName, error);
}

bool SqliteGoNgStore::summarize(const QString& recorderName, const GoNgSearch& search, GoNgSummary& summary,
                                QString& error, const std::function<bool(int stage, int stages)>& progress) {
  return SummarizeGoNgRecords(folder_, recorderName, search, summary, error, progress);
}

bool SqliteGoNgStore::yield(GoNgYieldBy by, const QDate& since, const QDate& until, QVector<GoNgYieldRow>& rows,
                            QString& error) {
  GoNgSearch search;
  // search.dates needs both ends, so an open end is filled with the earliest or latest date;
  // example: since only gives (since, 9999-12-31).
  if (since.isValid() || until.isValid())
    search.dates = {since.isValid() ? since : QDate(1, 1, 1), until.isValid() ? until : QDate(9999, 12, 31)};
  QVector<TimedRun> runs;
  const QStringList names = ListRecorderNames(folder_);
  for (int file = 0; file < names.size(); ++file) {
    RecordsDatabase database;
    if (!OpenGoNgTable(folder_, names[file], database, error)) return false;
    QSqlQuery query(database.db());
    query.setForwardOnly(true);
    const QString statement = QStringLiteral(
        "SELECT MIN(\"CurrentDate\") || ' ' || MIN(\"CurrentTime\"), MIN(rowid), %1,"
        " MAX(COALESCE(\"Serial\", '')), MIN(CASE WHEN \"Pass\" = 'Pass' THEN 1 ELSE 0 END),"
        " MAX(CASE WHEN \"Link Error\" = 'Yes' THEN 1 ELSE 0 END), COUNT(*),"
        " TOTAL(CASE WHEN \"Judged\" = 'No' THEN 1 ELSE 0 END), \"Run\""
        " FROM %2%3 GROUP BY \"Run\"");
    if (!query.prepare(statement.arg(GroupColumn(by, names[file]), QuoteIdentifier(names[file]), GoNgWhereClause(search)))) {
      error = query.lastError().text();
      return false;
    }
    BindGoNgSearch(query, search);
    if (!query.exec()) {
      error = query.lastError().text();
      return false;
    }
    while (query.next()) {
      const QString serial = query.value(3).toString();
      runs.push_back({query.value(0).toString(), file, query.value(1).toLongLong(),
                      {query.value(2).toString(),
                       serial.isEmpty() ? QStringLiteral("#%1/%2").arg(file).arg(query.value(8).toLongLong())
                                        : QStringLiteral("s") + serial,
                       query.value(4).toInt() == 1, query.value(5).toInt() == 1, query.value(6).toLongLong(),
                       qint64(query.value(7).toDouble())}});
    }
  }
  // The sort compares the date-and-time text as a string; equal times fall back to the file's
  // place in the list, then to the first rowid.
  std::sort(runs.begin(), runs.end(), [](const TimedRun& a, const TimedRun& b) {
    return std::tie(a.at, a.file, a.first) < std::tie(b.at, b.file, b.first);
  });
  GoNgYieldTally tally;
  for (const TimedRun& run : runs) tally.add(run.facts);
  rows = tally.rows();
  return true;
}

}  // namespace veldar
