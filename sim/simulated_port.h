// One simulated load served on its own pseudo-terminal by its own thread: requests are answered
// after a processing delay at the wire pace of the baud rate, with faults on demand.
//
// In-process use from a test:
//
//   loadsim::SimulatedPortOptions options;
//   options.model = "VL150";
//   options.startUnderPcControl = true;          // skip the "PC control" request
//   loadsim::SimulatedPort load(options);
//   OpenMySerialPort(load.devicePath());          // the code under test talks to the pty
//   ... send requests ...
//   ASSERT_TRUE(load.waitForRequests(3, std::chrono::seconds(5)));
//   EXPECT_TRUE(load.snapshot().settings.inputOn);
//   load.setPcControl(false);                      // the operator takes the panel
//   load.setAnswering(false);                      // the load stops answering
//   load.vanish(); load.comeBack();                // the adapter is unplugged and plugged in again
//
// Give `linkPath` when the device must keep its name across vanish/come back: the symlink then
// always points at the live pseudo-terminal and is absent while the load is gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/fault_plan.h"
#include "sim/frame_trace.h"
#include "sim/frame_assembler.h"
#include "sim/load_state.h"
#include "sim/pseudo_terminal.h"

namespace loadsim {

struct SimulatedPortOptions {
  std::string model;            // model code; empty for the first model of the table
  std::string serial;           // empty for the model's serial prefix followed by `unit`
  int unit = 1;
  std::uint8_t address = 0;
  int baud = 9600;
  Source source;                // 24 V, 50 mΩ, 20 A by default
  FaultSettings faults;
  std::uint32_t seed = 1;       // noise and fault dice
  double batterySpeed = 1.0;
  double noiseFraction = 0.0005;
  std::chrono::milliseconds processingDelay{3};
  std::filesystem::path linkPath;
  bool startUnderPcControl = false;  // a real load powers up under panel control
  std::shared_ptr<FrameTrace> trace;  // every frame in and out, when set
};

struct LoadSnapshot {
  LoadSettings settings;
  std::uint64_t requestCount = 0;
  std::vector<int> recentCodes;  // request codes received, oldest first (at most 64)
  double temperature = 0;
  double drawnAh = 0;
  double unansweredAh = 0;  // of drawnAh, what was drawn in silence and vanish windows
  FaultCounts faults;  // shown so far
};

class SimulatedPort {
 public:
  // Throws std::invalid_argument for an unknown model and std::runtime_error when no
  // pseudo-terminal or link can be made.
  explicit SimulatedPort(const SimulatedPortOptions& options = {});
  ~SimulatedPort();
  SimulatedPort(const SimulatedPort&) = delete;
  SimulatedPort& operator=(const SimulatedPort&) = delete;

  // The link path when one was given, else the pseudo-terminal's device (empty while vanished).
  std::string devicePath() const;
  const LoadModel& model() const { return model_; }
  std::string serial() const;

  LoadSnapshot snapshot() const;
  // Waits until at least `count` requests have arrived in total; false on timeout.
  bool waitForRequests(std::uint64_t count, std::chrono::milliseconds timeout) const;
  Readings measure();

  void setPcControl(bool pc);
  void setSource(const Source& source);
  void setAmbient(double celsius);
  // A load that stops answering still reads (and counts) the requests.
  void setAnswering(bool answering);
  // Closes the pseudo-terminal (the PC side sees a hang-up) / makes a new one. Both return once done.
  void vanish();
  void comeBack();
  bool present() const;

 private:
  void Serve();
  void Reconcile(double sinceStart);
  void OpenTerminal();
  void CloseTerminal();
  void ServeBytes(double sinceStart);
  void Answer(const Frame& request, double sinceStart);
  void SendPaced(std::span<const std::uint8_t> bytes);
  bool SleepUntil(std::chrono::steady_clock::time_point due);  // false when stopping
  double SinceStart() const;
  void Wake();
  void Count(std::uint64_t FaultCounts::*kind);
  void WatchWindows(double sinceStart);

  LoadModel model_;
  SimulatedPortOptions options_;
  std::chrono::steady_clock::time_point start_;

  mutable std::mutex stateMutex_;  // guards state_, faultCounts_ and the window charge below
  mutable std::condition_variable requestArrived_;
  std::unique_ptr<LoadState> state_;
  FaultCounts faultCounts_;
  bool inWindow_ = false;       // a silence or vanish window is on
  double windowStartAh_ = 0;    // the charge drawn when it began
  double unansweredAh_ = 0;     // drawn in the windows that are over

  mutable std::mutex controlMutex_;  // guards the fields below
  std::condition_variable controlChanged_;
  bool stopping_ = false;
  bool answering_ = true;
  bool wantPresent_ = true;
  bool present_ = false;
  std::string ptyDevice_;

  // Serving thread only.
  std::unique_ptr<PseudoTerminal> terminal_;
  FaultDice dice_;
  FrameAssembler assembler_;
  long long lastSilence_ = -1;  // the silence window that last held a reply back
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::thread thread_;
};

}  // namespace loadsim
