// The records viewer's grid source: the rows of one records table that match a search, read from
// the store a page at a time as the grid scrolls, so a table of millions of rows shows its first
// screen at once and only the pages in view stay in memory.
#pragma once

#include "app/gong/gong_records.h"
#include "app/gong/gong_store.h"

#include <QAbstractTableModel>
#include <QCache>

namespace veldar::ui {

class GoNgRecordsModel final : public QAbstractTableModel {
 public:
  explicit GoNgRecordsModel(QObject* parent = nullptr);

  // Shows the rows of `recorderName` that match `search`. False with the reason in `error`, the
  // model then empty.
  bool show(GoNgStore& store, const QString& recorderName, const GoNgSearch& search, QString& error);
  // Empties the model.
  void clear();

  qint64 count() const { return count_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const QVector<QVariant>* row(int row) const;

  QVector<ExportColumn> columns_;
  GoNgStore* store_ = nullptr;  // pages are read from it while the view asks for data
  QString name_;
  GoNgSearch search_;
  qint64 count_ = 0;
  mutable QCache<qint64, QVector<QVector<QVariant>>> pages_;
};

}  // namespace veldar::ui
