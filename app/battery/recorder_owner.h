// The one owner of a battery records file while a discharge writes into it: a lock the operating
// system holds for the process (flock on "<file>.owner" beside it) and drops when the process
// ends, however it ends. A second process on the same recorder sees the owner and keeps its hands
// off the live run; a run whose owner is gone can be continued.
#pragma once

#include <QString>

namespace veldar {

class RecorderOwner {
 public:
  RecorderOwner() = default;
  ~RecorderOwner() { Release(); }
  RecorderOwner(const RecorderOwner&) = delete;
  RecorderOwner& operator=(const RecorderOwner&) = delete;

  // Takes the records file at `recordsPath` for this process, noting `port` for whoever finds it
  // taken. False, with who holds it in `error`, when another process does.
  bool Acquire(const QString& recordsPath, const QString& port, QString& error);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Empty while no process owns the records file at `recordsPath`; else who does ("process 1234 on
// COM3").
QString RecorderHolder(const QString& recordsPath);

}  // namespace veldar
