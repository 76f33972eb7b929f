// The remote-control server: a raw TCP socket on which clients send newline-terminated command
// lines and get newline-terminated replies (the VISA resource TCPIP::host::5025::SOCKET). Lines of
// all clients run one at a time in the order they arrived (executor.h). It listens on 127.0.0.1
// unless told otherwise; a client outside the allowed networks, one beyond the client limit, a line
// longer than kMaxLineLength and a client idle for longer than the idle timeout are turned away or
// disconnected, each with a log line.
#pragma once

#include "app/scpi/scpi_executor.h"

#include <QHostAddress>
#include <QObject>
#include <QPair>
#include <QTcpServer>

#include <deque>
#include <map>
#include <memory>
#include <vector>

class QTcpSocket;

namespace veldar::scpi {

inline constexpr quint16 kDefaultPort = 5025;
inline constexpr int kMaxLineLength = 4096;
inline constexpr int kDefaultMaxClients = 4;

struct ServerOptions {
  QHostAddress address = QHostAddress(QHostAddress::LocalHost);
  quint16 port = kDefaultPort;
  // Networks a client may connect from (address, prefix length); empty: any that reaches it.
  std::vector<QPair<QHostAddress, int>> allowed;
  int idleTimeoutSeconds = 0;  // 0: a client may stay idle for ever
  int maxClients = kDefaultMaxClients;
};

// "ADDR:PORT", "ADDR" or ":PORT" into `options`; false with `error` set when it is none of these.
bool ParseListenAddress(const QString& text, ServerOptions& options, QString& error);
// "NET/BITS,NET/BITS,..." (a bare address allows that address alone) into `options.allowed`.
bool ParseAllowList(const QString& text, ServerOptions& options, QString& error);

class Server : public QObject {
  Q_OBJECT
 public:
  Server(PollEngine& engine, QString version, ServerOptions options, QObject* parent = nullptr);
  ~Server() override;

  // Starts listening; false with `error` set when the address cannot be bound.
  bool Listen(QString& error);
  // Disconnects every client and stops listening.
  void Close();
  bool listening() const { return server_.isListening(); }
  quint16 port() const { return server_.serverPort(); }
  int clients() const { return static_cast<int>(clients_.size()); }

  // Every readings answer the host shows.
  void ReadingsArrived(const LoadReadings& readings) { executor_.ReadingsArrived(readings); }

 signals:
  void clientsChanged(int count);

 private:
  struct Client;
  void accept();
  void receive(const std::shared_ptr<Client>& client);
  void drop(QTcpSocket* socket, const QString& why);
  void runNext();

  Executor executor_;
  ServerOptions options_;
  QTcpServer server_;
  std::map<QTcpSocket*, std::shared_ptr<Client>> clients_;
  struct Line {
    std::weak_ptr<Client> client;
    std::string text;
  };
  std::deque<Line> lines_;
};

}  // namespace veldar::scpi
