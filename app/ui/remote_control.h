// The main window's remote-control server: on while the options file says so, listening as it
// says, and shown in the status bar as "Remote: n clients". Clients drive the window's own poll
// engine, so the window shows what they change as it shows any answer of the load.
#pragma once

#include "app/core/poll_engine.h"
#include "app/scpi/remote_options.h"

#include <QObject>

#include <memory>

class QLabel;
class QStatusBar;

namespace veldar::ui {

class RemoteControl : public QObject {
  Q_OBJECT
 public:
  RemoteControl(PollEngine& engine, QStatusBar& statusBar);
  ~RemoteControl() override;

  // Starts, restarts or stops the server as `options` say; the reason when it cannot listen.
  QString Apply(const scpi::RemoteOptions& options);
  bool serving() const { return static_cast<bool>(server_); }
  quint16 port() const;
  void ReadingsArrived(const LoadReadings& readings);

 private:
  void showClients(int count);

  PollEngine& engine_;
  QLabel* panel_;
  std::unique_ptr<scpi::Server> server_;
};

}  // namespace veldar::ui
