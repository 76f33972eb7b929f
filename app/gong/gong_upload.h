// GO/NG runs on their way to the records server: a run as the outbox keeps it (JSON, numbers as
// decimal text that reads back as the same double), its upload in one transaction that stores a
// run key once, and the drain of the outbox, oldest first.
#pragma once

#include "app/gong/gong_records.h"
#include "app/records/records_outbox.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QUuid>

namespace veldar {

class PgDatabase;

inline constexpr char kGoNgOutboxKind[] = "gong";

QByteArray GoNgRunPayload(const QVector<GoNgRecord>& run);

// Uploads one run in one transaction; a run key the server already holds is left as it is
// (`stored` false then). No conflict target: a station role may insert without reading the runs.
// False with the server's reason in plain words.
bool UploadGoNgRun(QSqlDatabase& db, const QUuid& runKey, const QString& recorderName, const QByteArray& payload,
                   bool& stored, QString& error);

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
