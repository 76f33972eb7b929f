#include "tests/app/battery/battery_fixture.h"

#include "link/protocol/frame_codec.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace veldar::testing {

QCoreApplication& BatteryTestApplication() {
  static int argc = 1;
  static char name[] = "battery_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

void BatteryView::ShowReadings(const LoadReadings& shown) {
  ++readingsShown;
  if (battery && battery->running()) battery->ReadingStep(shown.reading);
}

BatteryClock TestClock::clock() {
  auto timer = std::make_shared<QElapsedTimer>();
  timer->start();
  const QDateTime wallStart = QDateTime::currentDateTime();
  return {[this, timer] { return static_cast<qint64>(static_cast<double>(timer->elapsed()) * speed); },
          [this, wallStart, timer] { return wallStart.addMSecs(timer->elapsed() + wallJumpMs); }};
}

BatteryBench::BatteryBench(const loadsim::BatteryCell& battery, BatteryClock clock)
    : loads_(&BatteryTestApplication()), connection_(loads_) {
  QString error;
  EXPECT_TRUE(ReadLoadTypeFile(QDir(QStringLiteral(VELDAR_BUILT_DATA_DIR)).filePath("LoadType.dat"), models_, error))
      << error.toStdString();
  config_ = DefaultConfig();
  loads_.addLoad(1).SetSource(loadsim::Source(battery));
  connection_.LoadFromConfig(config_);
  EXPECT_TRUE(connection_.StartupConnect(config_));
  timers_[0]->setInterval(150);
  timers_[1]->setInterval(3000);
  timers_[2]->setInterval(3000);
  timers_[3]->setInterval(500);
  engine_ = std::make_unique<PollEngine>(loads_, connection_, config_, models_, view_,
                                         PollTimers{timers_[0], timers_[1], timers_[2], timers_[3]});
  engine_->SetFastPolling(true, 2);
  battery_ = std::make_unique<BatteryController>(*engine_, std::move(clock));
  view_.battery = battery_.get();
  loads_.SetReceiveDataCallback([this] { engine_->LoadActiveXReceiveData(); });
  engine_->MarkConnected(true);
  timers_[0]->start();
  // Identified, limits sent, and polling the readings.
  EXPECT_TRUE(waitFor([this] { return view_.readingsShown >= 3; }));
}

BatteryBench::~BatteryBench() {
  loads_.SetReceiveDataCallback({});
  view_.battery = nullptr;
  battery_.reset();
  engine_.reset();
  for (QTimer* timer : timers_) delete timer;
}

bool BatteryBench::waitFor(const std::function<bool()>& done, int ms) {
  const QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

std::vector<int> BatteryBench::requestsSince(std::size_t from) const {
  std::vector<int> out;
  const std::vector<int>& all = loads_.requests(1);
  for (std::size_t i = from; i < all.size(); ++i)
    if (out.empty() || all[i] != loadlink::code::ReadInputs || out.back() != all[i]) out.push_back(all[i]);
  return out;
}

}  // namespace veldar::testing
