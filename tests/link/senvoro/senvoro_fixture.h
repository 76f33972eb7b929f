// A Senvoro control created with a host dispatcher, loads on pseudo-terminals given COM numbers in
// a real Ports.map, a private state folder for the debug log, and the host's record of every
// ReceiveData it got.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/senvoro/senvoro_ctrl.h"
#include "link/serial/host_dispatcher.h"
#include "sim/simulated_port.h"
#include "tests/support/pty_pair.h"

namespace senvorotest {

struct Received {
  int port;
  int code;
  bool operator==(const Received&) const = default;
};

class SenvoroFixture : public ::testing::Test {
 protected:
  SenvoroFixture();
  ~SenvoroFixture() override;

  // Gives COM `com` the device `path` in the data folder's Ports.map.
  void MapPort(int com, const std::string& path);
  // A simulated load under PC control on COM `com`.
  loadsim::SimulatedPort& Load(int com);
  // A bare pseudo-terminal on COM `com`, whose far end the test writes and reads itself.
  testsupport::PtyPair& Pty(int com);
  // Creates the marker file that switches the debug log on.
  void EnableDebugLog();

  // Runs the host's loop until `count` ReceiveData calls in all have arrived.
  bool WaitForNotifications(std::size_t count);
  // Sends step `index` of `port`, again every two seconds, until a reply with `code` has notified
  // for that port.
  bool Exchange(int port, int index, int code);
  // Runs the host's loop until the debug log holds `line` (as many times as `times`).
  bool WaitForLogLine(const std::string& line, int times = 1);
  std::string LogText() const;

  static constexpr std::chrono::seconds kWait{10};

  std::filesystem::path root;
  std::filesystem::path stateDir;  // $XDG_STATE_HOME
  std::filesystem::path dataDir;   // $VELDAR_DATA_DIR, holding Ports.map
  loadlink::HostDispatcher dispatcher;
  std::map<int, std::unique_ptr<loadsim::SimulatedPort>> loads;
  std::map<int, std::unique_ptr<testsupport::PtyPair>> ptys;
  std::unique_ptr<senvoro::CSenvoroCtrl> ctrl;  // destroyed before the loads and the dispatcher
  std::vector<Received> received;
};

// One debug-log line: " %.2x" per byte, then "\r\n".
std::string LogLine(const std::vector<std::uint8_t>& bytes);

}  // namespace senvorotest
