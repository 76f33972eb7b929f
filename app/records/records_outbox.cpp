/*
 * Keeps the outbox as one SQLite table: its AUTOINCREMENT sequence gives the queue order, and its
 * unique run_key holds each run once. Enqueue and Requeue insert with IGNORE or REPLACE on that
 * key, Oldest reads the lowest sequence, and Remove deletes by sequence after an upload. Open must
 * come first, and each method reports failures through Fail with the query's error text.
 */
#include "app/records/records_outbox.h"

#include <QDateTime>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace veldar {

namespace {

bool Fail(const QSqlQuery& query, QString& error) {
  error = QStringLiteral("Records outbox: %1").arg(query.lastError().text());
  return false;
}

}  // namespace

QUuid NewRunKey() {
  QByteArray bytes = QUuid::createUuid().toRfc4122();  // random, with the variant bits set
  const quint64 ms = quint64(QDateTime::currentMSecsSinceEpoch());
  // The 48-bit millisecond count goes into bytes 0 to 5, most significant first: byte i takes bits
  // 40-8i to 47-8i.
  for (int i = 0; i < 6; ++i) bytes[i] = char((ms >> (40 - 8 * i)) & 0xFF);
  // The high nibble of byte 6 becomes 7, the version, and its four low random bits are kept.
  bytes[6] = char((bytes[6] & 0x0F) | 0x70);
  return QUuid::fromRfc4122(bytes);
}

bool RecordsOutbox::Open(const QString& dataDirectory, QString& error) {
  if (!database_.Open(QDir(dataDirectory).filePath(QLatin1String(kRecordsOutboxFile)), error)) return false;
  QSqlQuery query(database_.db());
  return query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS outbox (sequence INTEGER PRIMARY KEY AUTOINCREMENT,"
                                   " run_key TEXT NOT NULL UNIQUE, kind TEXT NOT NULL, recorder TEXT NOT NULL,"
                                   " payload BLOB NOT NULL, queued_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)")) ||
         Fail(query, error);
}

bool RecordsOutbox::Enqueue(const OutboxEntry& entry, QString& error) { return Insert("IGNORE", entry, error); }

// REPLACE deletes the old row and inserts a new one with a fresh, higher sequence. The run
// therefore moves to the end, and a Remove of the old sequence no longer finds it.
bool RecordsOutbox::Requeue(const OutboxEntry& entry, QString& error) { return Insert("REPLACE", entry, error); }

bool RecordsOutbox::Insert(const char* conflict, const OutboxEntry& entry, QString& error) {
  QSqlQuery query(database_.db());
  if (!query.prepare(QStringLiteral("INSERT OR %1 INTO outbox (run_key, kind, recorder, payload) VALUES (?, ?, ?, ?)")
                         .arg(QLatin1String(conflict))))
    return Fail(query, error);
  query.addBindValue(entry.runKey.toString(QUuid::WithoutBraces));
  query.addBindValue(entry.kind);
  query.addBindValue(entry.recorder);
  query.addBindValue(entry.payload);
  return query.exec() || Fail(query, error);
}

bool RecordsOutbox::Oldest(OutboxEntry& entry, QString& error) {
  // error is cleared so that an empty outbox, which also returns false, can be told apart from a
  // failed read.
  error.clear();
  QSqlQuery query(database_.db());
  if (!query.exec(QStringLiteral("SELECT sequence, run_key, kind, recorder, payload FROM outbox ORDER BY sequence LIMIT 1")))
    return Fail(query, error);
  if (!query.next()) return false;
  entry.sequence = query.value(0).toLongLong();
  entry.runKey = QUuid::fromString(query.value(1).toString());
  entry.kind = query.value(2).toString();
  entry.recorder = query.value(3).toString();
  entry.payload = query.value(4).toByteArray();
  return true;
}

bool RecordsOutbox::Remove(qint64 sequence, QString& error) {
  QSqlQuery query(database_.db());
  if (!query.prepare(QStringLiteral("DELETE FROM outbox WHERE sequence = ?"))) return Fail(query, error);
  query.addBindValue(sequence);
  return query.exec() || Fail(query, error);
}

bool RecordsOutbox::Pending(qint64& count, QString& error) {
  QSqlQuery query(database_.db());
  if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM outbox")) || !query.next()) return Fail(query, error);
  count = query.value(0).toLongLong();
  return true;
}

}  // namespace veldar
