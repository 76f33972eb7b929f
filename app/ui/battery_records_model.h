// The battery records viewer's grid source: the rows of one records file that a search selects,
// read a page at a time as the grid scrolls. While the whole table is shown its cells can be
// edited, each change written at once to the row of its key.
#pragma once

#include "app/battery/battery_records_query.h"
#include "app/records/records_database.h"
#include "app/ui/paged_records_model.h"

namespace veldar::ui {

class BatteryRecordsModel final : public PagedRecordsModel {
 public:
  explicit BatteryRecordsModel(QObject* parent = nullptr);

  // Shows the rows of the records file at `path` that `filter` selects; `editable` lets the cells
  // be edited. False with the reason in `error`, the model then empty.
  bool show(const QString& path, const RecordsFilter& filter, bool editable, QString& error);
  void clear();

  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  // The run of the row shown at `row`, 0 when it cannot be read.
  qint64 runOf(int row) const;

 protected:
  bool readPage(qint64 offset, int limit, QVector<QVector<QVariant>>& rows) const override;

 private:
  mutable RecordsDatabase database_;  // pages are read while the view asks for data
  RecordsFilter filter_;
  bool editable_ = false;
};

}  // namespace veldar::ui
