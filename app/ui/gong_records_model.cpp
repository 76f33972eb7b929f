#include "app/ui/gong_records_model.h"

namespace veldar::ui {

GoNgRecordsModel::GoNgRecordsModel(QObject* parent) : PagedRecordsModel(GoNgExportColumns(), parent) {}

bool GoNgRecordsModel::show(const QString& folder, const QString& recorderName, const GoNgSearch& search, QString& error) {
  beginResetModel();
  name_ = recorderName;
  search_ = search;
  qint64 count = 0;
  const bool shown = OpenGoNgTable(folder, recorderName, database_, error) &&
                     CountGoNgRecords(folder, recorderName, search, count, error);
  if (!shown) database_.Close();
  setCount(shown ? count : 0);
  endResetModel();
  return shown;
}

void GoNgRecordsModel::clear() {
  beginResetModel();
  database_.Close();
  setCount(0);
  endResetModel();
}

bool GoNgRecordsModel::readPage(qint64 offset, int limit, QVector<QVector<QVariant>>& rows) const {
  QVector<GoNgRecord> records;
  QString error;
  if (!database_.isOpen() || !PageOfGoNgRecords(database_, name_, search_, offset, limit, records, error)) return false;
  for (const GoNgRecord& record : records) rows.push_back(GoNgExportRow(record));
  return true;
}

}  // namespace veldar::ui
