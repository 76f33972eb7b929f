/*
 * Hosts the poll engine for the procedures. The constructor opens the link, reads the model table
 * and Config.dat, and builds the headless poll over them. The link's callbacks are posted to
 * context_ as queued calls, so they run only while this thread processes events. Connect, RunUntil
 * and Await each pump events in 20 ms slices and check their conditions between slices, so nothing
 * from the load is handled outside them. The destructor stops polling before it stops the link.
 */
#include "tools/loadctl/poll_host.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTimer>

#include <string>

#include "app/core/program_directory.h"
#include "tools/loadctl/errors.h"
#include "tools/loadctl/link_open.h"
#include "tools/loadctl/stop_signals.h"

namespace loadctl {
namespace {

constexpr int kEventSliceMs = 20;

// Processes what has arrived, waiting for it at most one slice, so that the conditions of the
// callers are checked at least that often.
void ProcessEventSlice() {
  // The single-shot timer ensures an event arrives within the slice, so WaitForMoreEvents returns
  // even while the load is silent.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(kEventSliceMs);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

veldar::ConfigFile ReadConfigOrDefault(const Options& options) {
  veldar::ConfigFile config = veldar::DefaultConfig();
  QString error;
  veldar::ConfigFile read;
  // Config.dat is read into its own object, so a failed read leaves the defaults whole.
  if (veldar::ReadConfigFile(veldar::ProgramFile(QStringLiteral("Config.dat")), read, error)) config = read;
  config.record.setSinglePortMode(!options.multiPort);
  // With --device, or with no port, port 1 is used. The index is zero-based, so COM5 gives 4.
  const int port = options.device.empty() && !options.ports.empty() ? options.ports.front() : 1;
  config.record.setPortIndex(port - 1);
  return config;
}

veldar::TLoadTypeInfo ReadModelTable() {
  veldar::TLoadTypeInfo models;
  QString error;
  // The data folder's own table when it has one, else the shipped one: a fresh account or a
  // --data-dir holding only Ports.map still knows the models.
  const QString path = veldar::ProgramDataFile(QStringLiteral("LoadType.dat"));
  if (!veldar::ReadLoadTypeFile(path, models, error)) {
    throw LinkError("cannot read the model table " + QDir::toNativeSeparators(path).toStdString() + ": " +
                    error.toStdString());
  }
  return models;
}

// The program directory is set before the model table is read, so a --data-dir table wins.
PollHost::PollHost(const Options& options) : timeoutSeconds_(options.timeoutSeconds) {
  RequireConnection(options);
  if (!options.dataDir.empty()) veldar::SetProgramDirectory(QString::fromStdString(options.dataDir));
  veldar::TLoadTypeInfo models = ReadModelTable();
  // Each callback is queued on context_ and runs during a later processEvents. context_ is
  // declared first, so it outlives link_.
  link_ = std::make_unique<veldar::TavrixLink>([this](std::function<void()> fn) {
    QMetaObject::invokeMethod(&context_, std::move(fn), Qt::QueuedConnection);
  });
  OpenLink(link_->control(), options);
  poll_ = std::make_unique<veldar::HeadlessPoll>(*link_, ReadConfigOrDefault(options), std::move(models));
  poll_->engine().SetReplyTiming(options.fast, options.baud);
}

PollHost::~PollHost() {
  poll_->StopPolling();
  link_->SetCommStop();
}

void PollHost::Connect() {
  poll_->StartPolling();
  // The wait is the timeout plus three seconds: --timeout 3 gives 6000 ms.
  QDeadlineTimer deadline(static_cast<qint64>(timeoutSeconds_ * 1000) + 3000);
  // Identified and the limits batch answered: the first readings answer follows it.
  while (!(poll_->identified() && poll_->readingsCount() > 0)) {
    if (StopRequested()) throw LinkError("stopped before the load was identified");
    if (deadline.hasExpired()) {
      // A model code that was received but never identified means the model table lacks it.
      if (!poll_->modelCode().isEmpty() && !poll_->identified())
        throw LinkError("the load's model " + poll_->modelCode().toStdString() + " is not in the model table");
      throw LinkError("no answer from the load");
    }
    ProcessEventSlice();
  }
}

PollHost::Outcome PollHost::RunUntil(const std::function<bool()>& done) {
  // Any change from the refusal count at entry ends the run. Loss of the link counts only once the
  // link has been up, so a load that has not yet answered is not LinkLost.
  const int refusalsBefore = poll_->refusals();
  bool wasUp = poll_->linkUp();
  while (!done()) {
    if (StopRequested()) return Outcome::Stopped;
    if (poll_->refusals() != refusalsBefore) return Outcome::Refused;
    if (wasUp && !poll_->linkUp()) return Outcome::LinkLost;
    wasUp = wasUp || poll_->linkUp();
    ProcessEventSlice();
  }
  return Outcome::Done;
}

// Stop requests and refusals do not end this wait; only `done` or the deadline do.
bool PollHost::Await(const std::function<bool()>& done, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    ProcessEventSlice();
  }
  return true;
}

bool PollHost::loadAnswered() const {
  // Any of the three counts as an answer: link up, a model code, or a reading.
  return poll_->linkUp() || !poll_->modelCode().isEmpty() || poll_->readingsCount() > 0;
}

const char* OutcomeMessage(PollHost::Outcome outcome) {
  switch (outcome) {
    case PollHost::Outcome::Done: return "done";
    case PollHost::Outcome::Stopped: return "stopped";
    case PollHost::Outcome::Refused: return "the load refused a request";
    case PollHost::Outcome::LinkLost: return "the link to the load was lost";
  }
  return "";
}

}  // namespace loadctl
