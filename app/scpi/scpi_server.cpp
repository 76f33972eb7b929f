/*
 * Runs the TCP side of remote control. It accepts connections, cuts each client's bytes into
 * lines, and queues the lines of all clients in one deque for the shared Executor, which runs them
 * one at a time. accept admits a client only from an allowed network and below the client limit,
 * and gives it a Session and an optional idle timer. receive enforces the line-length and
 * waiting-line limits, and runNext starts the next line whenever the executor is free and writes
 * the reply back. drop and Close remove clients; queued lines hold weak pointers, so lines of a
 * client that is gone are skipped.
 */
#include "app/scpi/scpi_server.h"

#include <QTcpSocket>
#include <QTimer>

namespace veldar::scpi {

namespace {

// Lines a client may have waiting before it is cut off: a client that writes without reading its
// replies cannot fill the server's memory.
constexpr std::size_t kMaxWaitingLines = 256;

void Log(const QString& text) { qWarning().noquote() << "remote control:" << text; }

QString Peer(const QTcpSocket* socket) {
  return QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
}

}  // namespace

// Each client is owned by its clients_ entry. Queued lines and the readyRead and reply lambdas
// hold only weak pointers, so once a client is dropped their leftovers find nothing and do
// nothing.
struct Server::Client {
  QTcpSocket* socket;
  std::shared_ptr<Session> session = std::make_shared<Session>();
  QByteArray buffer;
  QTimer idle;
  std::size_t waiting = 0;  // its lines in the queue or running
};

bool ParseListenAddress(const QString& text, ServerOptions& options, QString& error) {
  const int colon = text.lastIndexOf(QLatin1Char(':'));
  // An IPv6 address without a port has colons too: a port follows only "]" or an IPv4 address.
  const bool hasPort = colon >= 0 && (text.count(QLatin1Char(':')) == 1 || text.at(colon - 1) == QLatin1Char(']'));
  QString host = hasPort ? text.left(colon) : text;
  if (hasPort) {
    bool number = false;
    const uint port = text.mid(colon + 1).toUInt(&number);
    // toUInt fails on an empty string, so "host:" is rejected as a bad port.
    if (!number || port > 65535) {
      error = QStringLiteral("bad port in %1").arg(text);
      return false;
    }
    options.port = static_cast<quint16>(port);
  }
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
  if (host.isEmpty()) return true;
  QHostAddress address;
  if (host == QLatin1String("localhost")) address = QHostAddress(QHostAddress::LocalHost);
  else if (!address.setAddress(host)) {
    error = QStringLiteral("bad address %1").arg(host);
    return false;
  }
  options.address = address;
  return true;
}

bool ParseAllowList(const QString& text, ServerOptions& options, QString& error) {
  options.allowed.clear();
  for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    QPair<QHostAddress, int> network = QHostAddress::parseSubnet(item.trimmed());
    if (network.second < 0) {
      const QHostAddress single(item.trimmed());
      if (single.isNull()) {
        error = QStringLiteral("bad network %1").arg(item);
        return false;
      }
      network = {single, single.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32};
    }
    options.allowed.push_back(network);
  }
  if (options.allowed.empty()) {
    error = QStringLiteral("no network in %1").arg(text);
    return false;
  }
  return true;
}

Server::Server(PollEngine& engine, QString version, ServerOptions options, QObject* parent)
    : QObject(parent), executor_(engine, std::move(version)), options_(std::move(options)) {
  connect(&server_, &QTcpServer::newConnection, this, &Server::accept);
}

Server::~Server() { Close(); }

bool Server::Listen(QString& error) {
  if (server_.listen(options_.address, options_.port)) return true;
  error = QStringLiteral("cannot listen on %1:%2: %3")
              .arg(options_.address.toString())
              .arg(options_.port)
              .arg(server_.errorString());
  return false;
}

// clients_ is moved out so the map is already empty while the sockets are shut. disconnect(this)
// removes the lambdas before abort, so the disconnected signal cannot reach drop.
void Server::Close() {
  server_.close();
  executor_.Abandon();
  const bool had = !clients_.empty();
  auto clients = std::move(clients_);
  clients_.clear();
  lines_.clear();
  for (auto& [socket, client] : clients) {
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
  }
  if (had) emit clientsChanged(0);
}

void Server::accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    const QHostAddress peer = socket->peerAddress();
    // An empty allow list admits every peer; otherwise one matching network is enough.
    bool allowed = options_.allowed.empty();
    for (const auto& network : options_.allowed) {
      // An IPv4 client on a dual-stack socket arrives as ::ffff:a.b.c.d.
      bool ok = false;
      const QHostAddress v4(peer.toIPv4Address(&ok));
      allowed = allowed || peer.isInSubnet(network) || (ok && v4.isInSubnet(network));
    }
    QString refusal;
    // The network check comes before the client limit, so a peer from a refused address is logged
    // as such even when the server is full.
    if (!allowed) refusal = QStringLiteral("refused %1: not in the allowed networks").arg(Peer(socket));
    else if (clients() >= options_.maxClients)
      refusal = QStringLiteral("refused %1: already %2 clients").arg(Peer(socket)).arg(options_.maxClients);
    if (!refusal.isEmpty()) {
      Log(refusal);
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto client = std::make_shared<Client>();
    client->socket = socket;
    client->idle.setSingleShot(true);
    // With no timeout the timer is never started and never fires.
    if (options_.idleTimeoutSeconds > 0) {
      connect(&client->idle, &QTimer::timeout, this, [this, socket] {
        drop(socket, QStringLiteral("idle for more than %1 s").arg(options_.idleTimeoutSeconds));
      });
      client->idle.start(options_.idleTimeoutSeconds * 1000);
    }
    clients_[socket] = client;
    std::weak_ptr<Client> weak = client;
    connect(socket, &QTcpSocket::readyRead, this, [this, weak] {
      if (auto locked = weak.lock()) receive(locked);
    });
    // why is empty here, so drop logs the client as having left rather than as disconnected.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket, {}); });
    Log(QStringLiteral("client %1 connected").arg(Peer(socket)));
    emit clientsChanged(clients());
  }
}

// Returns quietly for a socket no longer in the map, so repeated calls for one socket do nothing.
// The local shared_ptr keeps the Client alive until the end of this function, after its entry is
// erased.
void Server::drop(QTcpSocket* socket, const QString& why) {
  const auto found = clients_.find(socket);
  if (found == clients_.end()) return;
  const std::shared_ptr<Client> client = found->second;
  clients_.erase(found);
  Log(why.isEmpty() ? QStringLiteral("client %1 left").arg(Peer(socket))
                    : QStringLiteral("disconnected %1: %2").arg(Peer(socket), why));
  socket->disconnect(this);
  client->idle.stop();
  socket->abort();
  socket->deleteLater();
  emit clientsChanged(clients());
}

void Server::receive(const std::shared_ptr<Client>& client) {
  client->buffer += client->socket->readAll();
  // Every arrival restarts the timer, and so does every reply, so the timeout counts from the last
  // activity.
  if (options_.idleTimeoutSeconds > 0) client->idle.start(options_.idleTimeoutSeconds * 1000);
  for (;;) {
    const qsizetype end = client->buffer.indexOf('\n');
    if (end < 0) break;
    // A newline past the limit stops the scan; the buffer then stays over the limit and the check
    // after the loop drops the client.
    if (end > kMaxLineLength) break;
    QByteArray line = client->buffer.left(end);
    client->buffer.remove(0, end + 1);
    if (line.endsWith('\r')) line.chop(1);
    // waiting counts lines that are queued or running, and the reply callback decrements it. The
    // 257th unanswered line drops the client.
    if (++client->waiting > kMaxWaitingLines) {
      drop(client->socket, QStringLiteral("more than %1 lines waiting").arg(kMaxWaitingLines));
      return;
    }
    lines_.push_back({client, line.toStdString()});
  }
  // Catches a partial line with no newline yet that already exceeds the limit.
  if (client->buffer.size() > kMaxLineLength) {
    drop(client->socket, QStringLiteral("a line longer than %1 bytes").arg(kMaxLineLength));
    return;
  }
  runNext();
}

// Lines from all clients share one queue and run in arrival order. The loop stops as soon as the
// executor reports busy.
void Server::runNext() {
  while (!executor_.busy() && !lines_.empty()) {
    Line line = std::move(lines_.front());
    lines_.pop_front();
    const std::shared_ptr<Client> client = line.client.lock();
    if (!client) continue;
    std::weak_ptr<Client> weak = client;
    executor_.Run(client->session, line.text, [this, weak](const std::string& reply) {
      if (const auto done = weak.lock()) {
        --done->waiting;
        // An empty reply writes nothing, so a line with no reply sends no blank line.
        if (!reply.empty()) done->socket->write(QByteArray::fromStdString(reply + "\n"));
        if (options_.idleTimeoutSeconds > 0) done->idle.start(options_.idleTimeoutSeconds * 1000);
      }
      // The next line runs from the event loop, not inside this one's reply.
      QMetaObject::invokeMethod(this, [this] { runNext(); }, Qt::QueuedConnection);
    });
  }
}

}  // namespace veldar::scpi
