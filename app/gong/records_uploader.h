// The window's background upload of the records outbox: a thread of its own, with its own
// outbox and server connections, looks at the outbox every two seconds and uploads what waits,
// oldest first; after a server that could not be reached it waits a while before trying again.
// It says how many runs wait and why, for the status bar.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>

namespace veldar {

class RecordsUploader : public QObject {
  Q_OBJECT
 public:
  RecordsUploader(QString url, QString dataDirectory);
  ~RecordsUploader() override;

 signals:
  // After each look at the outbox: the runs still waiting, and the last failure ("" when none).
  void pendingChanged(qint64 pending, const QString& problem);

 private:
  QThread thread_;
};

}  // namespace veldar
