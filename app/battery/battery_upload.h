// Battery runs on their way to the records server. The station's records file keeps every sample
// as it is taken (a crash loses nothing, a run can be continued); when a run ends, however it
// ends, the outbox of the data folder is told where the run is, and its upload reads the run from
// the file then: the run, its samples, its gaps and its resistance measurements in one
// transaction, stored once per run key. A continued run is queued again when it ends again; its
// upload brings the totals and the end up to date and adds only the samples, gaps and
// measurements the server does not hold.
#pragma once

#include "app/battery/battery_records.h"
#include "app/records/records_upload.h"

namespace veldar {

inline constexpr char kBatteryOutboxKind[] = "battery";

// Queues run `run` of the records file at `path` in the outbox of the data folder that holds the
// file's records folder.
bool QueueBatteryRun(const QString& path, const BatteryRunInfo& run, QString& error);

// Uploads a queued run (OutboxEntry::payload names its file and run). A run whose records file is
// gone has nothing left to upload and leaves the outbox.
bool UploadBatteryRun(QSqlDatabase& db, const OutboxEntry& entry, bool& stored, QString& error);

// Makes the battery upload known to the drain of the outbox.
void RegisterBatteryUpload();

}  // namespace veldar
