// The GO/NG records viewer's grid source: the rows of one records table that match a search, read
// from the store a page at a time as the grid scrolls.
#pragma once

#include "app/gong/gong_records.h"
#include "app/gong/gong_store.h"
#include "app/ui/paged_records_model.h"

namespace veldar::ui {

class GoNgRecordsModel final : public PagedRecordsModel {
 public:
  explicit GoNgRecordsModel(QObject* parent = nullptr);

  // Shows the rows of `recorderName` that match `search`. False with the reason in `error`, the
  // model then empty.
  bool show(GoNgStore& store, const QString& recorderName, const GoNgSearch& search, QString& error);
  // Empties the model.
  void clear();

 protected:
  bool readPage(qint64 offset, int limit, QVector<QVector<QVariant>>& rows) const override;

 private:
  GoNgStore* store_ = nullptr;  // pages are read from it while the view asks for data
  QString name_;
  GoNgSearch search_;
};

}  // namespace veldar::ui
