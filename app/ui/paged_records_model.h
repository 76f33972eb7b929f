// A records viewer's grid source read from its file a page at a time as the grid scrolls, so a
// table of millions of rows shows its first screen at once and only the pages in view stay in
// memory. A records kind says how many rows there are and how to read one page of them.
#pragma once

#include "app/records/table_export.h"

#include <QAbstractTableModel>
#include <QCache>

namespace veldar::ui {

class PagedRecordsModel : public QAbstractTableModel {
 public:
  PagedRecordsModel(QVector<ExportColumn> columns, QObject* parent);

  qint64 count() const { return count_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 protected:
  // The rows `offset` to `offset + limit - 1` in the columns' order; false when they cannot be read.
  virtual bool readPage(qint64 offset, int limit, QVector<QVector<QVariant>>& rows) const = 0;

  // Between beginResetModel and endResetModel: the number of rows now, every page read again.
  void setCount(qint64 count);
  // The values of `row`, read with its page when not in memory; null when it cannot be read.
  const QVector<QVariant>* row(int row) const;
  // Reads the page of `row` again at its next use.
  void forgetPageOf(int row);
  const QVector<ExportColumn>& columns() const { return columns_; }

 private:
  QVector<ExportColumn> columns_;
  qint64 count_ = 0;
  mutable QCache<qint64, QVector<QVector<QVariant>>> pages_;
};

}  // namespace veldar::ui
