// One Veldar per data folder. The first start listens on a local socket (QLocalServer) named after
// its data folder, in the user's runtime folder; a later start with the same data folder hands its
// file argument (or only a request to come to the front) to it through a QLocalSocket and ends,
// instead of opening the same serial port a second time.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

namespace veldar::ui {

class RunningInstance : public QObject {
  Q_OBJECT
 public:
  // The socket's full path for a data folder.
  static QString SocketPath(const QString& dataDirectory);
  // Hands `file` (absolute; empty for none) to the Veldar running on `dataDirectory`; false when
  // none answers.
  static bool HandOver(const QString& dataDirectory, const QString& file);

  explicit RunningInstance(const QString& dataDirectory, QObject* parent = nullptr);
  // Starts listening (a socket left by a program that crashed is replaced); false when it cannot.
  bool Listen();

  // Runs on this program's thread for every hand-over: the file, or empty to come to the front.
  std::function<void(const QString& file)> received;

 private:
  void accept();

  QString path_;
  QLocalServer* server_ = nullptr;
};

}  // namespace veldar::ui
