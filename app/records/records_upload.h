// The drain of the records outbox: each waiting run is handed, oldest first, to the upload of its
// kind ("gong", "battery"), which stores it on the server in one transaction, a run key once. Each
// kind of records makes its upload known before the outbox is drained.
#pragma once

#include "app/records/records_outbox.h"

#include <QSqlDatabase>

namespace veldar {

class PgDatabase;

// Stores one queued run on the server in one transaction; `stored` false when the server held its
// run key already and nothing new came. False with the server's reason in plain words.
using RunUpload = bool (*)(QSqlDatabase& db, const OutboxEntry& entry, bool& stored, QString& error);

// Makes the upload of `kind` known (again: the same upload, no harm).
void RegisterRunUpload(const QString& kind, RunUpload upload);

// What a drain did.
struct DrainResult {
  qint64 uploaded = 0;  // runs taken off the outbox
  qint64 pending = 0;   // runs still waiting
  bool unreachable = false;  // the server could not be reached (as opposed to refusing)
};

// Uploads the outbox's runs oldest first, connecting to `url` through `db` when it is not open,
// until the outbox is empty or the server fails. A run is removed from the outbox only after the
// server committed it. False with the reason in `error` when runs are left.
bool DrainRecordsOutbox(RecordsOutbox& outbox, PgDatabase& db, const QString& url, DrainResult& result, QString& error);

}  // namespace veldar
