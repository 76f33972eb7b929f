/*
 * Presents an ExportTable as a flat read-only Qt model: rows and columns come straight from the
 * table, and ExportCellData turns each stored value into its shown text and alignment by the
 * column's kind. setTable replaces the table inside a model reset so that attached views reload.
 */
#include "app/ui/export_table_model.h"
#include "app/core/text_helpers.h"

#include <QDate>
#include <QTime>

namespace veldar::ui {

void ExportTableModel::setTable(ExportTable table) {
  beginResetModel();
  table_ = std::move(table);
  endResetModel();
}

// A flat table: only the invisible root has rows, and any valid parent has none.
int ExportTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(table_.rows.size()); }

int ExportTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(table_.columns.size());
}

QVariant ExportTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= table_.rows.size()) return {};
  const QVector<QVariant>& row = table_.rows[index.row()];
  // A row shorter than the column list yields an empty value for its missing cells.
  return ExportCellData(table_.columns[index.column()], index.column() < row.size() ? row[index.column()] : QVariant(), role);
}

QVariant ExportCellData(const ExportColumn& column, const QVariant& value, int role) {
  if (role == Qt::TextAlignmentRole)
    return column.kind == ExportColumn::Kind::Number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
  if (role != Qt::DisplayRole) return {};
  switch (column.kind) {
    // An empty number cell shows as blank rather than as zero.
    case ExportColumn::Kind::Number: return value.isNull() ? QString() : FormatDecimal(value.toDouble());
    case ExportColumn::Kind::Date: return value.toDate().toString(Qt::ISODate);
    case ExportColumn::Kind::Time: return ShownTime(value.toTime());
    default: return value.toString();
  }
}

QVariant ExportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Rows are numbered from 1 in the vertical header.
  if (orientation == Qt::Vertical) return section + 1;
  return section < table_.columns.size() ? table_.columns[section].title : QVariant();
}

}  // namespace veldar::ui
