#include "app/ui/gong_records_model.h"

#include "app/ui/export_table_model.h"

#include <limits>

namespace veldar::ui {

namespace {

constexpr int kPageRows = 256;
constexpr int kCachedPages = 16;  // a few screens either side of the one in view

}  // namespace

GoNgRecordsModel::GoNgRecordsModel(QObject* parent) : QAbstractTableModel(parent), columns_(GoNgExportColumns()) {
  pages_.setMaxCost(kCachedPages);
}

bool GoNgRecordsModel::show(GoNgStore& store, const QString& recorderName, const GoNgSearch& search, QString& error) {
  beginResetModel();
  pages_.clear();
  count_ = 0;
  name_ = recorderName;
  search_ = search;
  const bool shown = store.count(recorderName, search, count_, error);
  store_ = shown ? &store : nullptr;
  if (!shown) count_ = 0;
  endResetModel();
  return shown;
}

void GoNgRecordsModel::clear() {
  beginResetModel();
  pages_.clear();
  store_ = nullptr;
  count_ = 0;
  endResetModel();
}

int GoNgRecordsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(std::min<qint64>(count_, std::numeric_limits<int>::max()));
}

int GoNgRecordsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

const QVector<QVariant>* GoNgRecordsModel::row(int row) const {
  const qint64 page = row / kPageRows;
  if (!pages_.contains(page)) {
    auto* rows = new QVector<QVector<QVariant>>;
    QVector<GoNgRecord> records;
    QString error;
    if (store_ && store_->page(name_, search_, page * kPageRows, kPageRows, records, error))
      for (const GoNgRecord& record : records) rows->push_back(GoNgExportRow(record));
    pages_.insert(page, rows);
  }
  const QVector<QVector<QVariant>>* rows = pages_.object(page);
  const int at = row % kPageRows;
  return rows && at < rows->size() ? &(*rows)[at] : nullptr;
}

QVariant GoNgRecordsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count_) return {};
  if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole) return {};
  const QVector<QVariant>* values = row(index.row());
  if (!values || index.column() >= values->size()) return {};
  return ExportCellData(columns_[index.column()], (*values)[index.column()], role);
}

QVariant GoNgRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  return section < columns_.size() ? columns_[section].title : QVariant();
}

}  // namespace veldar::ui
