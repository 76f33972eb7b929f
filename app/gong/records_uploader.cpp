/*
 * Drains the records outbox from a thread of its own: a worker moved into thread_ opens the outbox
 * once the thread starts, then on a two-second timer counts the waiting runs and drains them
 * unless a retry deadline holds, emitting the owner's pendingChanged after each look.
 */
#include "app/gong/records_uploader.h"

#include "app/records/pg_database.h"
#include "app/records/records_upload.h"

#include <QDeadlineTimer>
#include <QTimer>

namespace veldar {

namespace {

constexpr int kLookMs = 2000;
constexpr int kRetryAfterUnreachableMs = 15000;

// Lives in the uploader's thread, where its connections are opened and used.
class UploadWorker : public QObject {
 public:
  UploadWorker(QString url, QString dataDirectory, RecordsUploader& owner)
      : url_(std::move(url)), dataDirectory_(std::move(dataDirectory)), owner_(owner) {}

  void start() {
    QString error;
    // Without an outbox the worker reports zero pending with the reason and starts no timer, so it
    // stays idle from then on.
    if (!outbox_.Open(dataDirectory_, error)) {
      emit owner_.pendingChanged(0, error);
      return;
    }
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &UploadWorker::look);
    timer->start(kLookMs);
    look();
  }

 private:
  void look() {
    qint64 pending = 0;
    QString error;
    // Nothing is drained on a count error, an empty outbox or an unexpired deadline; a fresh count
    // error is shown in place of the last drain's problem.
    if (!outbox_.Pending(pending, error) || pending == 0 || !retryAfter_.hasExpired()) {
      if (pending == 0) problem_.clear();
      emit owner_.pendingChanged(pending, error.isEmpty() ? problem_ : error);
      return;
    }
    DrainResult result;
    DrainRecordsOutbox(outbox_, db_, url_, result, error);
    problem_ = error;
    // A zero deadline has already expired, so only an unreachable server delays the next drain, by
    // 15 seconds.
    retryAfter_ = QDeadlineTimer(result.unreachable ? kRetryAfterUnreachableMs : 0);
    emit owner_.pendingChanged(result.pending, problem_);
  }

  QString url_;
  QString dataDirectory_;
  RecordsUploader& owner_;
  RecordsOutbox outbox_;
  PgDatabase db_;
  QDeadlineTimer retryAfter_{0};
  QString problem_;
};

}  // namespace

RecordsUploader::RecordsUploader(QString url, QString dataDirectory) {
  auto* worker = new UploadWorker(std::move(url), std::move(dataDirectory), *this);
  worker->moveToThread(&thread_);
  connect(&thread_, &QThread::started, worker, &UploadWorker::start);
  connect(&thread_, &QThread::finished, worker, &QObject::deleteLater);
  thread_.start();
}

RecordsUploader::~RecordsUploader() {
  thread_.quit();
  thread_.wait();
}

}  // namespace veldar
