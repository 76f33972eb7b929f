// Reading, searching and deleting the rows of a battery records file by date and time ranges, with
// bound values only.
#pragma once

#include "app/battery/battery_records.h"

#include <QDate>
#include <QSqlDatabase>
#include <QTime>
#include <QVector>

#include <optional>

namespace veldar {

struct RecordsFilter {
  bool byDate = false;
  QDate fromDate, toDate;
  bool byTime = false;
  QTime fromTime, toTime;
};

struct BatteryRecordRow {
  qint64 key = 0;
  QDate date;
  QTime time;
  double volts = 0;
  double amps = 0;
  QString ampereHours;
  double wattHours = 0;
  qint64 run = 0;
};

// The " where ..." part for `filter` (empty without date or time), its parameters named Date1 and
// Date2 (OldDate and NewDate when deleting), OldTime and NewTime.
QString FilterClause(const RecordsFilter& filter, bool forDelete);
// Binds the clause's parameters.
void BindFilter(QSqlQuery& query, const RecordsFilter& filter, bool forDelete);

// The rows `filter` selects, in the order they were taken.
std::optional<QVector<BatteryRecordRow>> ReadBatteryRecords(QSqlDatabase& db, const RecordsFilter& filter,
                                                            QString& error);
// Deletes the rows `filter` selects (all rows without date or time). The number deleted, or -1.
int DeleteBatteryRecords(QSqlDatabase& db, const RecordsFilter& filter, QString& error);

}  // namespace veldar
