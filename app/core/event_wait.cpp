/*
 * WaitProcessingEvents handles events in slices of at most 20 ms, sleeping 1 ms between them until
 * the deadline passes; PauseWithoutEvents only sleeps.
 */
#include "app/core/event_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace veldar {

void WaitProcessingEvents(int ms) {
  const QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    // Capping each slice at the time left keeps the last slice from running past the deadline.
    QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(std::min<qint64>(deadline.remainingTime(), 20)));
    QThread::msleep(1);
  }
}

void PauseWithoutEvents(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

}  // namespace veldar
