// The window's records: the store the options file names (the SQLite files of the data folder
// when it names none or cannot be used, which the status bar then says), the background upload
// of a server's outbox, and the status bar's word on runs that wait for the server.
#pragma once

#include "app/gong/gong_store.h"
#include "app/gong/records_uploader.h"

#include <QString>

#include <memory>

class QLabel;
class QStatusBar;

namespace veldar::ui {

class WindowRecords {
 public:
  WindowRecords(QStatusBar& statusBar, const QString& dataDirectory);
  ~WindowRecords();

  GoNgStore& goNg() { return *goNg_; }

 private:
  void showPending(qint64 pending, const QString& problem);

  std::unique_ptr<GoNgStore> goNg_;
  std::unique_ptr<RecordsUploader> uploader_;
  QLabel* label_ = nullptr;
};

}  // namespace veldar::ui
