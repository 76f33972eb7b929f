/*
 * Turns each request frame into the reply of one simulated load. Handle filters by address, logs
 * the code and validates the frame. It then advances the physics under the old settings and tries
 * the read handlers before the setting handlers. ApplySetting validates each setting, stores it in
 * settings_ and returns a status byte, and Measure then advances the physics again so the change
 * takes effect from now. Measure is also where the load-on timer and the battery minimum voltage
 * switch the input off, and in Transient run mode the transient program supplies the setpoint.
 */
#include "sim/load_state.h"

#include <algorithm>
#include <array>

namespace loadsim {

namespace code = loadlink::code;
namespace status = loadlink::status;

double FactorOf(Mode mode) {
  return mode == Mode::Cc ? loadlink::kTenthMilliFactor : loadlink::kMilliFactor;
}

namespace {

constexpr double kSecondsFactor = loadlink::kTenthMilliFactor;

// Modes addressed by the four commands of a family spaced two codes apart (42, 44, 46, 48 ...).
Mode ModeOfFamily(int code, int first) { return static_cast<Mode>((code - first) / 2); }
// A family is the codes first, first+2, first+4 and first+6. ModeOfFamily maps first+4 to mode
// index 2, the W entry of the by-mode arrays.
bool InFamily(int code, int first) { return code >= first && code <= first + 6 && (code - first) % 2 == 0; }

bool IsSettingCode(int c) {
  static constexpr std::array kSingleSettings = {
      code::ControlMode,   code::InputState,   code::SetMaxVoltage,     code::SetMaxCurrent, code::SetMaxPower,
      code::SetMode,       code::ListOperationMode, code::ListRepeatMode, code::ListStepCount, code::ListFileName,
      code::ListSaveMode,  code::ListSaveArea, code::BatteryMinVoltage, code::LoadOnValue,   code::LoadOnState,
      code::LocalKey,      code::RemoteSense,  code::TriggerMode,       code::Trigger,       code::RunMode};
  // ApplySetting checks this before the control check, so an unknown code answers UnknownCommand
  // even under panel control.
  return InFamily(c, code::SetCcCurrent) || InFamily(c, code::TransientCc) || InFamily(c, code::ListStepCc) ||
         std::find(kSingleSettings.begin(), kSingleSettings.end(), c) != kSingleSettings.end();
}

// Byte settings that are flags accept only 0 and 1.
bool IsFlag(std::uint8_t value) { return value <= 1; }

}  // namespace

LoadState::LoadState(const LoadModel& model, std::string serial, std::uint8_t address, const Source& source,
                     const PhysicsSettings& physics, Clock clock)
    : model_(model),
      serial_(std::move(serial)),
      barCode_(BarCodeFor(serial_)),
      address_(address),
      clock_(std::move(clock)),
      physics_(source, model.maxPower, physics) {
  settings_.maxVoltage = model.maxVoltage;
  settings_.maxCurrent = model.maxCurrent;
  settings_.maxPower = model.maxPower;
  // Setpoints start at the model's minimums for A, V and W and at kMaxResistance for Ω. Limits
  // start at the model's ratings, and the physics is rated with model.maxPower.
  settings_.setpoints = {model.minCurrent, model.minVoltage, model.minPower, kMaxResistance};
}

std::optional<Frame> LoadState::Handle(const Frame& request) {
  const int requestCode = request[2];
  const std::uint8_t to = request[1];
  // Frames for another address are ignored without being counted. Broadcast frames are handled and
  // answered with this load's own address.
  if (to != address_ && to != loadlink::kAddressAll) return std::nullopt;
  ++requestCount_;
  recentCodes_.push_back(requestCode);
  if (recentCodes_.size() > kRecentCodes) recentCodes_.pop_front();
  // Counting and the recent-code log come before validation, so a frame with a bad start byte or
  // checksum is still recorded.
  if (request[0] != loadlink::kStartByte || !ChecksumMatches(request)) return StatusReply(status::BadChecksum);

  const FrameData data = DataOf(request);
  Measure();  // let time run with the settings as they were
  // ReadReply returns nothing for codes that are not reads. A read is therefore answered under its
  // own code, and anything else falls through to ApplySetting and a status reply.
  if (auto reply = ReadReply(requestCode, data)) return Reply(requestCode, *reply);
  const std::uint8_t result = ApplySetting(requestCode, data);
  // Measuring again starts the new settings from now and applies the timer and battery cut-offs at
  // once.
  Measure();
  return StatusReply(result);
}

std::uint8_t LoadState::ApplySetting(int c, const FrameData& data) {
  const std::uint8_t byte = data[0];
  // Both scalings are computed for every code, and each case uses the one its quantity needs.
  const double milli = FromWire(GetU32(data, 0), loadlink::kMilliFactor);
  const double tenthMilli = FromWire(GetU32(data, 0), loadlink::kTenthMilliFactor);
  if (!IsSettingCode(c)) return status::UnknownCommand;
  if (c == code::ControlMode) {
    if (!IsFlag(byte)) return status::BadParameter;
    settings_.pcControl = byte == 1;
    return status::Ok;
  }
  // ControlMode is the only setting accepted under panel control. Every other setting answers
  // NotAllowed until the PC takes control.
  if (!settings_.pcControl) return status::NotAllowed;

  if (InFamily(c, code::SetCcCurrent)) {
    const Mode mode = ModeOfFamily(c, code::SetCcCurrent);
    return ApplySetpoint(mode, FromWire(GetU32(data, 0), FactorOf(mode)));
  }
  if (InFamily(c, code::TransientCc)) return ApplyTransient(ModeOfFamily(c, code::TransientCc), data);
  if (InFamily(c, code::ListStepCc)) return ApplyListStep(ModeOfFamily(c, code::ListStepCc), data);

  switch (c) {
    case code::InputState: return IsFlag(byte) ? ApplyInput(byte == 1) : status::BadParameter;
    case code::SetMaxVoltage: return ApplyLimit(settings_.maxVoltage, milli, model_.maxVoltage);
    case code::SetMaxCurrent: return ApplyLimit(settings_.maxCurrent, tenthMilli, model_.maxCurrent);
    case code::SetMaxPower: return ApplyLimit(settings_.maxPower, milli, model_.maxPower);
    case code::SetMode:
      if (byte > 3) return status::BadParameter;
      settings_.mode = static_cast<Mode>(byte);
      // Changing mode in Transient run mode restarts the program with the new mode's transient
      // settings.
      if (settings_.runMode == RunMode::Transient) RestartTransient(clock_());
      return status::Ok;
    case code::ListOperationMode:
      if (byte > 3) return status::BadParameter;
      settings_.listMode = byte;
      return status::Ok;
    case code::ListRepeatMode:
      if (!IsFlag(byte)) return status::BadParameter;
      settings_.listRepeat = byte;
      return status::Ok;
    case code::ListStepCount: settings_.listStepCount = byte; return status::Ok;
    case code::ListFileName:
      std::copy_n(data.begin(), settings_.listFileName.size(), settings_.listFileName.begin());
      return status::Ok;
    case code::ListSaveMode: settings_.listSaveMode = byte; return status::Ok;
    case code::ListSaveArea: settings_.listSaveArea = byte; return status::Ok;
    case code::BatteryMinVoltage:
      if (milli > model_.maxVoltage) return status::BadParameter;
      settings_.batteryMinVoltage = milli;
      return status::Ok;
    case code::LoadOnValue: settings_.loadOnSeconds = GetU16(data, 0); return status::Ok;
    case code::LoadOnState:
      if (!IsFlag(byte)) return status::BadParameter;
      settings_.loadOnTimerEnabled = byte == 1;
      // Enabling or disabling the timer restarts its count from now, even when the input is
      // already on.
      inputOnSince_ = clock_();
      return status::Ok;
    case code::LocalKey:
      if (!IsFlag(byte)) return status::BadParameter;
      settings_.localKeys = byte == 1;
      return status::Ok;
    case code::RemoteSense:
      if (!IsFlag(byte)) return status::BadParameter;
      settings_.remoteSense = byte == 1;
      return status::Ok;
    case code::TriggerMode:
      if (byte > 2) return status::BadParameter;
      settings_.triggerMode = byte;
      return status::Ok;
    case code::Trigger: return ApplyTrigger();
    case code::RunMode: return ApplyRunMode(byte);
  }
  return status::UnknownCommand;
}

// A maximum must be positive and within the model's rating.
std::uint8_t LoadState::ApplyLimit(double& limit, double value, double rating) {
  // The negated form also rejects zero and negative values. With a rating of 150, for example, 150
  // is accepted and 150.001 is rejected.
  if (!(value > 0) || value > rating) return status::BadParameter;
  limit = value;
  return status::Ok;
}

bool LoadState::InRange(Mode mode, double value) const {
  switch (mode) {
    // The upper bounds for A, V and W are the stored maxima, not the model's ratings. With
    // maxCurrent set to 5, a CC setpoint of 6 fails even when the model is rated higher. CR runs
    // from the model's minimum resistance to kMaxResistance.
    case Mode::Cc: return value >= model_.minCurrent && value <= settings_.maxCurrent;
    case Mode::Cv: return value >= model_.minVoltage && value <= settings_.maxVoltage;
    case Mode::Cw: return value >= model_.minPower && value <= settings_.maxPower;
    case Mode::Cr: return value >= model_.minResistance && value <= kMaxResistance;
  }
  return false;
}

std::uint8_t LoadState::ApplySetpoint(Mode mode, double value) {
  if (!InRange(mode, value)) return status::BadParameter;
  settings_.setpoints[static_cast<int>(mode)] = value;
  return status::Ok;
}

std::uint8_t LoadState::ApplyTransient(Mode mode, const FrameData& data) {
  const double factor = FactorOf(mode);
  TransientSettings t;
  // Layout: level A as u32 at byte 0, width A as u16 at 4, level B as u32 at 6, width B as u16 at
  // 10 and the kind at 12. Widths use kSecondsFactor, and levels use the mode's factor.
  t.levelA = FromWire(GetU32(data, 0), factor);
  t.widthA = FromWire(GetU16(data, 4), kSecondsFactor);
  t.levelB = FromWire(GetU32(data, 6), factor);
  t.widthB = FromWire(GetU16(data, 10), kSecondsFactor);
  if (data[12] > 2 || !InRange(mode, t.levelA) || !InRange(mode, t.levelB)) return status::BadParameter;
  t.kind = static_cast<TransientKind>(data[12]);
  settings_.transients[static_cast<int>(mode)] = t;
  // Editing another mode only stores its program. The running program restarts only when the
  // edited mode is the active one in Transient run mode.
  if (settings_.runMode == RunMode::Transient && settings_.mode == mode) RestartTransient(clock_());
  return status::Ok;
}

std::uint8_t LoadState::ApplyListStep(Mode mode, const FrameData& data) {
  const int step = GetU16(data, 0);
  const ListStep entry{FromWire(GetU32(data, 2), FactorOf(mode)), FromWire(GetU16(data, 6), kSecondsFactor)};
  // Layout: step number as u16 at 0, level as u32 at 2 and time as u16 at 6. Steps 0..255 are
  // accepted, and writing an existing step replaces it in the map.
  if (step >= kListSlots || !InRange(mode, entry.level)) return status::BadParameter;
  settings_.listSteps[static_cast<int>(mode)][step] = entry;
  return status::Ok;
}

std::uint8_t LoadState::ApplyInput(bool on) {
  // Only an off-to-on edge restarts the load-on timer, so a repeated "on" keeps the original start
  // time.
  if (on && !settings_.inputOn) inputOnSince_ = clock_();
  settings_.inputOn = on;
  return status::Ok;
}

std::uint8_t LoadState::ApplyRunMode(std::uint8_t value) {
  if (value > static_cast<int>(RunMode::Transient)) return status::BadParameter;
  settings_.runMode = static_cast<RunMode>(value);
  if (settings_.runMode == RunMode::Transient) RestartTransient(clock_());
  return status::Ok;
}

std::uint8_t LoadState::ApplyTrigger() {
  const TransientKind kind = settings_.transients[static_cast<int>(settings_.mode)].kind;
  if (settings_.runMode != RunMode::Transient || kind == TransientKind::Continuous) return status::NotAllowed;
  transient_.Trigger(clock_());
  return status::Ok;
}

void LoadState::RestartTransient(double now) {
  transient_.Start(settings_.transients[static_cast<int>(settings_.mode)], now);
}

Demand LoadState::CurrentDemand(double now) const {
  Demand d;
  d.mode = settings_.mode;
  // In Transient run mode the setpoint follows the program's level at now instead of the stored
  // setpoint.
  d.setpoint = settings_.runMode == RunMode::Transient ? transient_.Level(now)
                                                         : settings_.setpoints[static_cast<int>(settings_.mode)];
  d.shorted = settings_.runMode == RunMode::Short;
  d.maxCurrent = settings_.maxCurrent;
  d.maxPower = settings_.maxPower;
  d.fullyOnResistance = model_.minResistance;
  return d;
}

Readings LoadState::Measure() {
  const double now = clock_();
  // Example: with loadOnSeconds 10, input on at 100 and a measurement at 112, the physics runs to
  // 110 with the input on, the input turns off, and the second Update covers 110..112 with it off.
  if (settings_.inputOn && settings_.loadOnTimerEnabled && settings_.loadOnSeconds > 0 &&
      now - inputOnSince_ >= settings_.loadOnSeconds) {
    // Run up to the moment the timer expired, then switch the input off.
    physics_.Update(inputOnSince_ + settings_.loadOnSeconds, CurrentDemand(now), true, settings_.maxVoltage);
    settings_.inputOn = false;
  }
  const Readings readings = physics_.Update(now, CurrentDemand(now), settings_.inputOn, settings_.maxVoltage);
  // A battery under load at or below the battery minimum voltage: the load switches its input off.
  if (settings_.inputOn && physics_.source().IsBattery() && settings_.batteryMinVoltage > 0 &&
      readings.voltage <= settings_.batteryMinVoltage) {
    // The readings returned here were taken with the input on, so the switch-off shows from the
    // next Measure.
    settings_.inputOn = false;
  }
  return readings;
}

void LoadState::SetSource(const Source& source) {
  // Measuring first charges the elapsed time to the old source before it is replaced.
  Measure();
  physics_.SetSource(source);
}

Frame LoadState::Reply(int replyCode, const FrameData& data) const {
  return BuildFrame(address_, static_cast<std::uint8_t>(replyCode), data);
}

Frame LoadState::StatusReply(std::uint8_t result) const {
  FrameData data{};
  data[0] = result;
  return Reply(code::Status, data);
}

}  // namespace loadsim
