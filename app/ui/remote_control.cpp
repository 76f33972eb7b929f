/*
 * Owns the optional remote-control server and its status-bar label. Apply tears down any running
 * server, then builds and starts a new one from the options; the server's client-count signal
 * updates the label.
 */
#include "app/ui/remote_control.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>

namespace veldar::ui {

RemoteControl::RemoteControl(PollEngine& engine, QStatusBar& statusBar)
    : engine_(engine), panel_(new QLabel(&statusBar)) {
  panel_->setObjectName(QStringLiteral("StatusPanelRemote"));
  statusBar.addPermanentWidget(panel_);
  panel_->hide();
}

RemoteControl::~RemoteControl() = default;

QString RemoteControl::Apply(const scpi::RemoteOptions& options) {
  // The old server is destroyed first, so every call starts from stopped and disabled options
  // simply leave it off.
  server_.reset();
  panel_->hide();
  if (!options.enabled) return {};
  server_ = std::make_unique<scpi::Server>(engine_, QCoreApplication::applicationVersion(), options.server);
  connect(server_.get(), &scpi::Server::clientsChanged, this, &RemoteControl::showClients);
  QString error;
  if (!server_->Listen(error)) {
    server_.reset();
    return error;
  }
  // The label starts at "Remote: 0 clients".
  showClients(0);
  panel_->show();
  // A successful start still hands options.problem back to the caller.
  return options.problem;
}

quint16 RemoteControl::port() const { return server_ ? server_->port() : 0; }

void RemoteControl::ReadingsArrived(const LoadReadings& readings) {
  if (server_) server_->ReadingsArrived(readings);
}

void RemoteControl::showClients(int count) {
  // Only a count of exactly 1 takes the singular; 3 gives "Remote: 3 clients".
  panel_->setText(count == 1 ? QStringLiteral("Remote: 1 client") : QStringLiteral("Remote: %1 clients").arg(count));
}

}  // namespace veldar::ui
