#include "app/battery/battery_records_query.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace veldar {

namespace {

const QString kTimeFormat = QStringLiteral("HH:mm:ss.zzz");

QString Samples() { return QuoteIdentifier(QString::fromLatin1(kBatterySamplesTable)); }

}  // namespace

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
    query.bindValue(forDelete ? QStringLiteral(":OldDate") : QStringLiteral(":Date1"), filter.fromDate.toString(Qt::ISODate));
    query.bindValue(forDelete ? QStringLiteral(":NewDate") : QStringLiteral(":Date2"), filter.toDate.toString(Qt::ISODate));
  }
  if (filter.byTime) {
    // Whole seconds in the pickers: the upper bound takes in the whole of its second.
    query.bindValue(QStringLiteral(":OldTime"), filter.fromTime.toString(kTimeFormat));
    query.bindValue(QStringLiteral(":NewTime"), QTime(filter.toTime.hour(), filter.toTime.minute(), filter.toTime.second(), 999).toString(kTimeFormat));
  }
}

std::optional<QVector<BatteryRecordRow>> ReadBatteryRecords(QSqlDatabase& db, const RecordsFilter& filter,
                                                            QString& error) {
  QSqlQuery query(db);
  query.prepare(QStringLiteral("select \"Key\", CurrentDate, CurrentTime, Voltage, CurrentCurrent, Ah, Wh, Run from ") +
                Samples() + FilterClause(filter, false) + QStringLiteral(" order by \"Key\""));
  BindFilter(query, filter, false);
  if (!query.exec()) {
    error = query.lastError().text();
    return std::nullopt;
  }
  QVector<BatteryRecordRow> rows;
  while (query.next())
    rows.push_back({query.value(0).toLongLong(), QDate::fromString(query.value(1).toString(), Qt::ISODate),
                    QTime::fromString(query.value(2).toString(), kTimeFormat), query.value(3).toDouble(),
                    query.value(4).toDouble(), query.value(5).toString(), query.value(6).toDouble(),
                    query.value(7).toLongLong()});
  return rows;
}

int DeleteBatteryRecords(QSqlDatabase& db, const RecordsFilter& filter, QString& error) {
  QSqlQuery query(db);
  query.prepare(QStringLiteral("delete  from ") + Samples() + FilterClause(filter, true));
  BindFilter(query, filter, true);
  if (!query.exec()) {
    error = query.lastError().text();
    return -1;
  }
  return query.numRowsAffected();
}

}  // namespace veldar
