/*
 * Opens the window's GO/NG store at the records URL chosen from the poll options file in the data
 * folder and adds a status-bar label. Only when IsPgUrl accepts that URL does it start an
 * uploader, whose pendingChanged signal drives showPending.
 */
#include "app/ui/window_records.h"

#include "app/battery/battery_upload.h"
#include "app/core/poll_options.h"
#include "app/records/records_location.h"

#include <QDir>
#include <QLabel>
#include <QStatusBar>

namespace veldar::ui {

WindowRecords::WindowRecords(QStatusBar& statusBar, const QString& dataDirectory) {
  label_ = new QLabel(&statusBar);
  label_->setObjectName(QStringLiteral("StatusPanelRecords"));
  statusBar.addPermanentWidget(label_);
  const QString url = ChooseRecordsUrl({}, QDir(dataDirectory).filePath(PollOptionsFileName()));
  QString error;
  goNg_ = OpenGoNgStore(url, dataDirectory, false, error);
  if (!goNg_) {
    // A refused URL falls back to a store opened with no URL. The label then keeps the refusal
    // text, its tooltip holds the error, and no uploader starts.
    goNg_ = OpenGoNgStore({}, dataDirectory, false, error);
    label_->setText(QStringLiteral("Records in the data folder: the records URL was refused"));
    label_->setToolTip(error);
    return;
  }
  if (!IsPgUrl(url)) return;
  RegisterBatteryUpload();  // the window's battery runs wait in the same outbox
  uploader_ = std::make_unique<RecordsUploader>(url, dataDirectory);
  QObject::connect(uploader_.get(), &RecordsUploader::pendingChanged, label_,
                   [this](qint64 pending, const QString& problem) { showPending(pending, problem); });
}

WindowRecords::~WindowRecords() = default;

void WindowRecords::showPending(qint64 pending, const QString& problem) {
  label_->setText(pending > 0 ? QStringLiteral("Records pending: %1").arg(pending) : QString());
  label_->setToolTip(problem);
}

}  // namespace veldar::ui
