#include "app/records/records_upload.h"

#include "app/records/pg_database.h"

#include <QHash>
#include <QMutex>

namespace veldar {

namespace {

// Uploads are registered from the threads that record and read from the uploader's thread.
QMutex& UploadsLock() {
  static QMutex lock;
  return lock;
}

QHash<QString, RunUpload>& Uploads() {
  static QHash<QString, RunUpload> uploads;
  return uploads;
}

RunUpload UploadOf(const QString& kind) {
  const QMutexLocker locker(&UploadsLock());
  return Uploads().value(kind, nullptr);
}

}  // namespace

void RegisterRunUpload(const QString& kind, RunUpload upload) {
  const QMutexLocker locker(&UploadsLock());
  Uploads().insert(kind, upload);
}

bool DrainRecordsOutbox(RecordsOutbox& outbox, PgDatabase& db, const QString& url, DrainResult& result, QString& error) {
  result = {};
  error.clear();
  OutboxEntry entry;
  QString readError;
  while (outbox.Oldest(entry, readError)) {
    const RunUpload upload = UploadOf(entry.kind);
    if (!upload) {
      error = QStringLiteral("The outbox holds records of an unknown kind \"%1\".").arg(entry.kind);
      break;
    }
    if (!db.isOpen() && !db.Open(url, error)) {
      result.unreachable = true;
      break;
    }
    bool stored = false;
    if (!upload(db.db(), entry, stored, error)) {
      // The connection is opened anew on the next drain, in case the server went away under it.
      result.unreachable = error.startsWith(QLatin1String(kPgUnreachable));
      db.Close();
      break;
    }
    if (!outbox.Remove(entry.sequence, error)) break;
    ++result.uploaded;
  }
  if (!readError.isEmpty()) error = readError;
  QString countError;
  outbox.Pending(result.pending, countError);
  return result.pending == 0 && error.isEmpty();
}

}  // namespace veldar
