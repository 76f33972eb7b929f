/*
 * Walks a store's matching records through its cursor, and opens the store that a URL names. A
 * blank URL gives a SQLite store in the data directory's records folder. Any other URL must pass
 * ParsePgUrl, and gets a store whose outbox is opened before it is returned.
 */
#include "app/gong/gong_store.h"

#include "app/gong/gong_store_pg.h"
#include "app/gong/gong_store_sqlite.h"
#include "app/gong/gong_upload.h"
#include "app/records/records_location.h"

namespace veldar {

bool GoNgStore::forEach(const QString& recorderName, const GoNgSearch& search,
                        const std::function<bool(const GoNgRecord&)>& visit, QString& error) {
  std::unique_ptr<GoNgCursor> rows = cursor(recorderName, search, error);
  if (!rows) return false;
  GoNgRecord record;
  while (rows->next(record, error))
    if (!visit(record)) return true;
  // A visitor's false stops the walk early with success. Otherwise the loop ends when the cursor
  // returns false, which counts as failure only if it set an error.
  return error.isEmpty();
}

std::unique_ptr<GoNgStore> OpenGoNgStore(const QString& url, const QString& dataDirectory, bool uploadAtOnce,
                                         QString& error) {
  if (url.trimmed().isEmpty()) return std::make_unique<SqliteGoNgStore>(GoNgRecordsFolder(dataDirectory));
  PgAddress address;
  if (!ParsePgUrl(url, address, error)) return nullptr;
  RegisterGoNgUpload();
  auto store = std::make_unique<PgGoNgStore>(url, dataDirectory, uploadAtOnce);
  if (!store->openOutbox(error)) return nullptr;
  return store;
}

}  // namespace veldar
