// A read-only table model over an export table, so a records viewer shows exactly the rows and
// columns it exports, numbers right-aligned.
#pragma once

#include "app/records/table_export.h"

#include <QAbstractTableModel>

namespace veldar::ui {

// What a view shows of one value of an export column in `role`: the text, numbers right-aligned.
QVariant ExportCellData(const ExportColumn& column, const QVariant& value, int role);

class ExportTableModel final : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void setTable(ExportTable table);
  const ExportTable& table() const { return table_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  ExportTable table_;
};

}  // namespace veldar::ui
