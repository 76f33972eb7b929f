/*
 * Runs a simulated load and the headless poll engine in the test process, so tests drive real
 * timers by pumping events. The constructor connects COM1 in single-port mode before building the
 * poll. Start, then WaitFor, follow.
 */
#include "tests/app/core/headless_rig.h"

#include <QDeadlineTimer>
#include <QDir>

namespace veldar::testing {

QCoreApplication& TestApplication() {
  // These are static because QCoreApplication keeps referring to argc and argv for its whole life;
  // an application that already exists is reused.
  static int argc = 1;
  static char name[] = "veldar_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
  return *app;
}

namespace {

TLoadTypeInfo BuiltModels() {
  TLoadTypeInfo models;
  QString error;
  // The error is ignored: a missing table yields an empty model list.
  ReadLoadTypeFile(QDir(QStringLiteral(VELDAR_BUILT_DATA_DIR)).filePath(QStringLiteral("LoadType.dat")), models, error);
  return models;
}

}  // namespace

HeadlessRig::HeadlessRig(const std::string& model) : loads_(&TestApplication()) {
  loads_.addLoad(1, model);
  ConfigFile config = DefaultConfig();
  // The port is chosen and started before the poll is built on top of it.
  loads_.SetCommPortSingeOrMul(0);
  loads_.SetCommPort(1);
  loads_.SetCommStart();
  poll_ = std::make_unique<HeadlessPoll>(loads_, config, BuiltModels());
}

HeadlessRig::~HeadlessRig() {
  // Polling stops before the receive callback is cleared, so no poll step runs on a dropped
  // callback.
  poll_->StopPolling();
  loads_.SetReceiveDataCallback({});
}

bool HeadlessRig::Start() {
  poll_->StartPolling();
  return WaitFor([this] { return poll_->identified() && poll_->readingsCount() > 0; });
}

bool HeadlessRig::WaitFor(const std::function<bool()>& done, int ms) {
  const QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

std::vector<int> HeadlessRig::requestsSince(std::size_t from) const {
  const std::vector<int>& all = requests();
  // A `from` past the end is clamped to the size, giving an empty list.
  return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

}  // namespace veldar::testing
