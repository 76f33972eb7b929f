// GO/NG runs on their way to the records server: a run as the outbox keeps it (JSON, numbers as
// decimal text that reads back as the same double), its upload in one transaction that stores a
// run key once, for the drain of the outbox (records_upload.h).
#pragma once

#include "app/gong/gong_records.h"
#include "app/records/records_upload.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QUuid>

namespace veldar {

inline constexpr char kGoNgOutboxKind[] = "gong";

QByteArray GoNgRunPayload(const QVector<GoNgRecord>& run);

// Uploads one run in one transaction; a run key the server already holds is left as it is
// (`stored` false then). No conflict target: a station role may insert without reading the runs.
// False with the server's reason in plain words.
bool UploadGoNgRun(QSqlDatabase& db, const QUuid& runKey, const QString& recorderName, const QByteArray& payload,
                   bool& stored, QString& error);

// Makes the GO/NG upload known to the drain of the outbox.
void RegisterGoNgUpload();

}  // namespace veldar
