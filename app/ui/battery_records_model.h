// The battery records viewer's grid source: the rows of one recorder that a search selects,
// read a page at a time as the grid scrolls. While the whole table is shown its cells can be
// edited, each change written at once to the row of its key.
#pragma once

#include "app/battery/battery_store.h"
#include "app/ui/paged_records_model.h"

namespace veldar::ui {

class BatteryRecordsModel final : public PagedRecordsModel {
 public:
  explicit BatteryRecordsModel(QObject* parent = nullptr);

  // Shows the rows of `recorderName` in `store` that `filter` selects; `editable` lets the cells
  // be edited. False with the reason in `error`, the model then empty.
  bool show(BatteryStore& store, const QString& recorderName, const RecordsFilter& filter, bool editable, QString& error);
  void clear();

  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  // The run of the row shown at `row`, 0 when it cannot be read.
  qint64 runOf(int row) const;

 protected:
  bool readPage(qint64 offset, int limit, QVector<QVector<QVariant>>& rows) const override;

 private:
  BatteryStore* store_ = nullptr;  // pages are read while the view asks for data
  QString recorderName_;
  RecordsFilter filter_;
  bool editable_ = false;
};

}  // namespace veldar::ui
