/*
 * Backs the battery records grid with a paged model over one recorder's rows in a BatteryStore.
 * show counts the rows the filter selects and resets the model, and readPage turns each fetched
 * record into a BatteryExportRow. setData checks an edited cell, writes it through updateSample
 * under the row's key, and forgets the cached page so it is read again.
 */
#include "app/ui/battery_records_model.h"

#include "app/core/text_helpers.h"

#include <QRegularExpression>

namespace veldar::ui {

namespace {

// These are column indexes into each row's values. setData sends the kKey value as the row's key,
// runOf reads kRun, and neither column can be edited.
enum Column { kKey, kDate, kTime, kVoltage, kCurrent, kAh, kWh, kRun };

// A plain decimal (digits with at most one point) read with the program's number parser.
std::optional<double> PlainNumber(const QString& text) {
  // No sign or exponent is accepted, so "-1", "1e3" and a lone "." are refused.
  static const QRegularExpression kPlain(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
  return kPlain.match(text.trimmed()).hasMatch() ? ParseNumber(text.trimmed()) : std::nullopt;
}

// A cell's text as its field stores it; null when the text is not a value of the field.
QVariant Stored(int column, const QString& text) {
  switch (column) {
    case kDate: {
      const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
      return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
    }
    case kTime: {
      // Times are accepted with or without milliseconds and always stored with them, so "12:30:05"
      // becomes "12:30:05.000".
      for (const char* format : {"HH:mm:ss.zzz", "HH:mm:ss"})
        if (const QTime time = QTime::fromString(text.trimmed(), QLatin1String(format)); time.isValid())
          return time.toString(QStringLiteral("HH:mm:ss.zzz"));
      return {};
    }
    // Once it reads as a plain number, the Ah field keeps the trimmed text as typed rather than a
    // parsed value.
    case kAh: return PlainNumber(text) ? QVariant(text.trimmed()) : QVariant();
    default: {
      const std::optional<double> number = PlainNumber(text);
      return number ? QVariant(*number) : QVariant();
    }
  }
}

}  // namespace

BatteryRecordsModel::BatteryRecordsModel(QObject* parent) : PagedRecordsModel(BatteryExportColumns(), parent) {}

bool BatteryRecordsModel::show(BatteryStore& store, const QString& recorderName, const RecordsFilter& filter,
                               bool editable, QString& error) {
  beginResetModel();
  store_ = &store;
  recorderName_ = recorderName;
  filter_ = filter;
  editable_ = editable;
  qint64 count = 0;
  const bool shown = store.count(recorderName, filter, count, error);
  // On failure the store is dropped, so readPage and setData read and write nothing until the next
  // successful show.
  if (!shown) store_ = nullptr;
  setCount(shown ? count : 0);
  endResetModel();
  return shown;
}

void BatteryRecordsModel::clear() {
  beginResetModel();
  store_ = nullptr;
  setCount(0);
  endResetModel();
}

bool BatteryRecordsModel::readPage(qint64 offset, int limit, QVector<QVector<QVariant>>& rows) const {
  QVector<BatteryRecordRow> records;
  QString error;
  if (!store_ || !store_->page(recorderName_, filter_, offset, limit, records, error)) return false;
  for (const BatteryRecordRow& record : records) rows.push_back(BatteryExportRow(record));
  return true;
}

Qt::ItemFlags BatteryRecordsModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = PagedRecordsModel::flags(index);
  if (editable_ && index.column() != kKey && index.column() != kRun) flags |= Qt::ItemIsEditable;
  return flags;
}

bool BatteryRecordsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  const QVector<QVariant>* values = row(index.row());
  const QVariant stored = Stored(index.column(), value.toString());
  if (!values || stored.isNull()) return false;
  QString error;
  // The column's title names the field that is updated.
  if (!store_ || !store_->updateSample(recorderName_, (*values)[kKey].toLongLong(), columns()[index.column()].title, stored, error))
    return false;
  // The page is read again, so the cell shows the value in its stored form.
  forgetPageOf(index.row());
  emit dataChanged(index, index);
  return true;
}

qint64 BatteryRecordsModel::runOf(int row) const {
  const QVector<QVariant>* values = this->row(row);
  return values ? (*values)[kRun].toLongLong() : 0;
}

}  // namespace veldar::ui
