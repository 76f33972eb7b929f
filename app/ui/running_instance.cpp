/*
 * Lets a later start hand a file to the instance already running for the same data directory, over
 * a local socket. Both sides derive the socket name from a hash of the cleaned absolute data
 * directory. HandOver connects and writes the name as one UTF-8 line; on the running side, Listen
 * opens the server, and accept reads each line, closes the connection and passes the name to
 * received.
 */
#include "app/ui/running_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace veldar::ui {

namespace {
constexpr int kConnectMs = 1000;
constexpr int kWriteMs = 3000;
}  // namespace

QString RunningInstance::SocketPath(const QString& dataDirectory) {
  // cleanPath drops a trailing slash, so "/data/" and "/data" share a socket. Sixteen hex digits
  // of the SHA-1 keep the name short.
  const QByteArray key = QCryptographicHash::hash(QDir::cleanPath(QDir(dataDirectory).absolutePath()).toUtf8(),
                                                  QCryptographicHash::Sha1)
                             .toHex()
                             .left(16);
  QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  // When no runtime location is available, the temporary directory is used.
  if (runtime.isEmpty()) runtime = QDir::tempPath();
  return QDir(runtime).filePath(QStringLiteral("veldar-%1").arg(QString::fromLatin1(key)));
}

bool RunningInstance::HandOver(const QString& dataDirectory, const QString& file) {
  QLocalSocket socket;
  socket.connectToServer(SocketPath(dataDirectory));
  // False when nothing accepts within a second.
  if (!socket.waitForConnected(kConnectMs)) return false;
  // The newline marks the end of the name for the reader's canReadLine.
  socket.write(file.toUtf8() + '\n');
  if (!socket.waitForBytesWritten(kWriteMs)) return false;
  // The running program closes the connection once it has read the line.
  socket.waitForDisconnected(kWriteMs);
  return true;
}

RunningInstance::RunningInstance(const QString& dataDirectory, QObject* parent)
    : QObject(parent), path_(SocketPath(dataDirectory)), server_(new QLocalServer(this)) {
  // UserAccessOption restricts the socket to the current user.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &RunningInstance::accept);
}

bool RunningInstance::Listen() {
  if (server_->listen(path_)) return true;
  // Nobody answered before this start, so the socket is a crashed program's.
  QLocalServer::removeServer(path_);
  return server_->listen(path_);
}

void RunningInstance::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // Waits for a whole line; partial data stays buffered until the next readyRead.
      if (!socket->canReadLine()) return;
      // chopped(1) removes the trailing newline.
      const QString file = QString::fromUtf8(socket->readLine()).chopped(1);
      // Disconnecting releases the sender waiting in HandOver and, through the disconnected
      // connection, schedules the socket's deletion.
      socket->disconnectFromServer();
      if (received) received(file);
    });
  }
}

}  // namespace veldar::ui
