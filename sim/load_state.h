// One load's protocol state machine: takes one request frame, updates the load and returns its
// reply frame. No I/O and no threads; time comes from an injected clock (seconds).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "sim/load_physics.h"
#include "sim/load_settings.h"
#include "sim/model_catalog.h"
#include "sim/wire_format.h"

namespace loadsim {

class LoadState {
 public:
  using Clock = std::function<double()>;
  static constexpr std::size_t kRecentCodes = 64;
  static constexpr double kMaxResistance = 10000.0;  // highest CR setpoint, ohms
  static constexpr int kListSlots = 256;              // list step numbers 0..255

  LoadState(const LoadModel& model, std::string serial, std::uint8_t address, const Source& source,
            const PhysicsSettings& physics, Clock clock);

  // The reply to one 26-byte request, or nothing for a request addressed to another load.
  // A frame with a wrong start byte or checksum is answered with status 0x90.
  std::optional<Frame> Handle(const Frame& request);

  const LoadSettings& settings() const { return settings_; }
  const LoadModel& model() const { return model_; }
  const std::string& serial() const { return serial_; }
  const std::string& barCode() const { return barCode_; }
  std::uint8_t address() const { return address_; }
  std::uint64_t requestCount() const { return requestCount_; }
  const std::deque<int>& recentCodes() const { return recentCodes_; }  // oldest first

  // What the front panel and the bench can do to a load.
  void SetPcControl(bool pc) { settings_.pcControl = pc; }
  void SetSource(const Source& source);
  const Source& source() const { return physics_.source(); }
  void SetAmbient(double celsius) { physics_.SetAmbient(celsius); }
  double Temperature() const { return physics_.Temperature(); }
  // Advances the physics to now and returns the present readings.
  Readings Measure();

 private:
  std::uint8_t ApplySetting(int code, const FrameData& data);
  std::uint8_t ApplyLimit(double& limit, double value, double rating);
  std::uint8_t ApplySetpoint(Mode mode, double value);
  std::uint8_t ApplyTransient(Mode mode, const FrameData& data);
  std::uint8_t ApplyListStep(Mode mode, const FrameData& data);
  std::uint8_t ApplyInput(bool on);
  std::uint8_t ApplyRunMode(std::uint8_t value);
  std::uint8_t ApplyTrigger();
  std::optional<FrameData> ReadReply(int code, const FrameData& request);
  FrameData ReadingsReply();
  FrameData IdentityReply() const;
  FrameData BarCodeReply() const;
  bool InRange(Mode mode, double value) const;
  Demand CurrentDemand(double now) const;
  void RestartTransient(double now);
  Frame Reply(int code, const FrameData& data) const;
  Frame StatusReply(std::uint8_t status) const;

  LoadModel model_;
  std::string serial_;
  std::string barCode_;
  std::uint8_t address_;
  Clock clock_;
  LoadSettings settings_;
  LoadPhysics physics_;
  TransientProgram transient_;
  double inputOnSince_ = 0;
  std::uint64_t requestCount_ = 0;
  std::deque<int> recentCodes_;
};

// Wire factor of a mode's values: amperes in ten-thousandths, the others in thousandths.
double FactorOf(Mode mode);

}  // namespace loadsim
