// The outbox of a station that records to a server: runs wait here, in the SQLite file
// "RecordsOutbox.db" of the data folder, until they are uploaded. Each run is one row written in
// one transaction, keyed by the run's UUID; the upload removes a row only after the server has
// committed the run, and the server stores a run key once, so a kill at any point neither loses
// nor duplicates a run.
#pragma once

#include "app/records/records_database.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

namespace veldar {

inline constexpr char kRecordsOutboxFile[] = "RecordsOutbox.db";

// A new run key: the milliseconds since 1970 in its first 48 bits, then random bits (the layout
// of a version 7 UUID), so that the keys of a day's runs lie together in the server's indexes.
QUuid NewRunKey();

struct OutboxEntry {
  qint64 sequence = 0;  // the order of queueing
  QUuid runKey;
  QString kind;  // which records: "gong" or "battery"
  QString recorder;
  QByteArray payload;  // the run as its feature writes it
};

class RecordsOutbox {
 public:
  // Opens (creating when missing) the outbox in `dataDirectory`.
  bool Open(const QString& dataDirectory, QString& error);
  // Queues a run in one transaction; a key already queued is left as it is.
  bool Enqueue(const OutboxEntry& entry, QString& error);
  // Queues a run whose records changed since it was queued: one already queued under its key goes
  // to the end in its new form, so that an upload of its earlier form, in flight meanwhile, does
  // not take the new one off the outbox.
  bool Requeue(const OutboxEntry& entry, QString& error);
  // The oldest queued run; false when none (then `error` is empty) or on a read error.
  bool Oldest(OutboxEntry& entry, QString& error);
  // Forgets an uploaded run.
  bool Remove(qint64 sequence, QString& error);
  // How many runs wait.
  bool Pending(qint64& count, QString& error);

 private:
  // Adds the entry; `conflict` ("IGNORE" or "REPLACE") says what becomes of one with its run key.
  bool Insert(const char* conflict, const OutboxEntry& entry, QString& error);

  RecordsDatabase database_;
};

}  // namespace veldar
