/*
 * Backs the records viewer's grid with one records table filtered by a search. show counts the
 * matching rows and keeps the store, the name and the search. readPage later fetches each
 * requested slice through that same store and search, and turns every record into an export row.
 */
#include "app/ui/gong_records_model.h"

namespace veldar::ui {

GoNgRecordsModel::GoNgRecordsModel(QObject* parent) : PagedRecordsModel(GoNgExportColumns(), parent) {}

bool GoNgRecordsModel::show(GoNgStore& store, const QString& recorderName, const GoNgSearch& search, QString& error) {
  beginResetModel();
  name_ = recorderName;
  search_ = search;
  qint64 count = 0;
  const bool shown = store.count(recorderName, search, count, error);
  // When the count fails, the store is dropped, so readPage returns false until a later show
  // succeeds.
  store_ = shown ? &store : nullptr;
  setCount(shown ? count : 0);
  endResetModel();
  return shown;
}

void GoNgRecordsModel::clear() {
  beginResetModel();
  store_ = nullptr;
  setCount(0);
  endResetModel();
}

bool GoNgRecordsModel::readPage(qint64 offset, int limit, QVector<QVector<QVariant>>& rows) const {
  QVector<GoNgRecord> records;
  QString error;
  if (!store_ || !store_->page(name_, search_, offset, limit, records, error)) return false;
  for (const GoNgRecord& record : records) rows.push_back(GoNgExportRow(record));
  return true;
}

}  // namespace veldar::ui
