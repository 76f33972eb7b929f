/*
 * Serves table cells from fixed-size pages of rows, fetched on demand through the subclass's
 * readPage and kept in a QCache bounded in pages. data() asks row() for a row; on a miss, row()
 * loads the whole page containing it.
 */
#include "app/ui/paged_records_model.h"

#include "app/ui/export_table_model.h"

#include <limits>

namespace veldar::ui {

namespace {

// Row 600 lies on page 2 at offset 88.
constexpr int kPageRows = 256;
// Each page is inserted with the default cost of 1, so at most 16 pages (4096 rows) are held at
// once.
constexpr int kCachedPages = 16;  // a few screens either side of the one in view

}  // namespace

PagedRecordsModel::PagedRecordsModel(QVector<ExportColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {
  pages_.setMaxCost(kCachedPages);
}

void PagedRecordsModel::setCount(qint64 count) {
  pages_.clear();
  count_ = count;
}

void PagedRecordsModel::forgetPageOf(int row) { pages_.remove(row / kPageRows); }

int PagedRecordsModel::rowCount(const QModelIndex& parent) const {
  // Qt row counts are int, so larger counts are clamped to INT_MAX.
  return parent.isValid() ? 0 : int(std::min<qint64>(count_, std::numeric_limits<int>::max()));
}

int PagedRecordsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

const QVector<QVariant>* PagedRecordsModel::row(int row) const {
  const qint64 page = row / kPageRows;
  if (!pages_.contains(page)) {
    auto* rows = new QVector<QVector<QVariant>>;
    // A failed read is cached as an empty page, so it is not read again on every paint until
    // setCount or forgetPageOf drops it.
    if (!readPage(page * kPageRows, kPageRows, *rows)) rows->clear();
    pages_.insert(page, rows);
  }
  const QVector<QVector<QVariant>>* rows = pages_.object(page);
  const int at = row % kPageRows;
  // A short last page or an empty failed page yields null for rows it lacks.
  return rows && at < rows->size() ? &(*rows)[at] : nullptr;
}

QVariant PagedRecordsModel::data(const QModelIndex& index, int role) const {
  // Rows beyond count_ are rejected before any page is read.
  if (!index.isValid() || index.row() >= count_) return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole) return {};
  const QVector<QVariant>* values = row(index.row());
  if (!values || index.column() >= values->size()) return {};
  // EditRole is served as DisplayRole, so an editor starts from the text shown.
  return ExportCellData(columns_[index.column()], (*values)[index.column()], role == Qt::EditRole ? Qt::DisplayRole : role);
}

QVariant PagedRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row headers are 1-based.
  if (orientation == Qt::Vertical) return section + 1;
  return section < columns_.size() ? columns_[section].title : QVariant();
}

}  // namespace veldar::ui
