// A battery discharge against a simulated load in the test process: the poll engine polls the
// load with fast polling through the program's link interface, the readings go to the controller
// as the window passes them on, and the load sinks from a simulated battery.
#pragma once

#include "app/battery/battery_controller.h"
#include "app/core/config_record.h"
#include "app/core/link_connection.h"
#include "app/core/poll_engine.h"
#include "tests/app/core/in_process_load.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace veldar::testing {

QCoreApplication& BatteryTestApplication();

// Passes the readings to the battery controller, as the main window does.
class BatteryView final : public PollView {
 public:
  void ShowReadings(const LoadReadings& shown) override;
  void ShowMode(int) override {}
  void ShowSetpoint(double) override {}
  void ShowLoadStatus(int) override {}
  void ShowLinkState(bool) override {}
  void ShowLinkActivity(bool, bool) override {}
  void ShowListRunning(bool) override {}
  void ShowModel(const QString&, bool) override {}
  void EnableControls(bool) override {}
  void RefreshModeView() override {}
  bool GoNgPanelShowing() const override { return false; }
  void EndOfCycle() override {}
  void PortTestAnswer() override {}

  BatteryController* battery = nullptr;
  int readingsShown = 0;
};

// A clock the test can speed up and whose wall-clock part can jump.
struct TestClock {
  double speed = 1.0;
  qint64 wallJumpMs = 0;
  BatteryClock clock();
};

class BatteryBench {
 public:
  // One load on COM1 sinking from `battery`, identified and polled; the controller reads `clock`.
  explicit BatteryBench(const loadsim::BatteryCell& battery, BatteryClock clock = BatteryClock::System());
  ~BatteryBench();

  BatteryController& battery() { return *battery_; }
  InProcessLoads& loads() { return loads_; }
  loadsim::LoadState& load() { return loads_.load(1); }
  // Processes events until `done` (or 20 s); returns `done()`.
  static bool waitFor(const std::function<bool()>& done, int ms = 20000);
  // The records folder of this bench.
  QString recordsFolder() const { return dir_.filePath(QStringLiteral("BatteryRecorder")); }
  // The requests sent from index `from` on, with repeated readings requests counted once.
  std::vector<int> requestsSince(std::size_t from) const;

 private:
  QTemporaryDir dir_;
  InProcessLoads loads_;
  LinkConnection connection_;
  ConfigFile config_;
  TLoadTypeInfo models_;
  BatteryView view_;
  std::array<QTimer*, 4> timers_{new QTimer, new QTimer, new QTimer, new QTimer};
  std::unique_ptr<PollEngine> engine_;
  std::unique_ptr<BatteryController> battery_;
};

}  // namespace veldar::testing
