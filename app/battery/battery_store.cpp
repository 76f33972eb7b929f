/*
 * Picks the records store from the URL. A blank or whitespace-only URL gives the records files of
 * the folder. Any other URL must parse as a PostgreSQL address; it gets a server store whose
 * outbox lives in the data directory. Returns null, with the reason, when parsing or opening the
 * outbox fails.
 */
#include "app/battery/battery_store.h"

#include "app/battery/battery_store_pg.h"
#include "app/battery/battery_store_sqlite.h"
#include "app/battery/battery_upload.h"
#include "app/records/recorder_name.h"
#include "app/records/records_location.h"

namespace veldar {

std::unique_ptr<BatteryStore> OpenBatteryStore(const QString& url, const QString& recordsFolder, QString& error) {
  if (url.trimmed().isEmpty()) return std::make_unique<SqliteBatteryStore>(recordsFolder);
  PgAddress address;
  if (!ParsePgUrl(url, address, error)) return nullptr;
  RegisterBatteryUpload();
  auto store = std::make_unique<PgBatteryStore>(url, RecordsDataDirectory(recordsFolder));
  if (!store->openOutbox(error)) return nullptr;
  return store;
}

}  // namespace veldar
