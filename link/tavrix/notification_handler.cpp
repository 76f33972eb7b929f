#include "link/tavrix/notification_handler.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "link/protocol/frame_codec.h"

namespace tavrix {
namespace {

using loadlink::ReplyState;
namespace code = loadlink::code;

// How the values of loads in parallel make the value of the whole.
enum class Whole { Sum, Average, Parallel };

Whole WholeOf(int replyCode) {
  switch (replyCode) {
    case code::ReadMaxVoltage: case code::ReadCvVoltage: case code::ReadBatteryMinVoltage: return Whole::Average;
    case code::ReadCrResistance: return Whole::Parallel;
    default: return Whole::Sum;  // currents and powers
  }
}

double FactorOf(int replyCode) {
  return replyCode == code::ReadMaxCurrent || replyCode == code::ReadCcCurrent ? loadlink::kTenthMilliFactor
                                                                                : loadlink::kMilliFactor;
}

// A sum of values read in wire units, as the whole number of units it is.
double WireRounded(double value, double factor) { return std::round(value * factor) / factor; }

// value1 of the notified port in single-port mode; in multi-port mode value1 combined over the list
// as the reply's quantity combines. An empty list leaves the plain sum (0).
double CombinedValue1(const Notification& n, bool multi, std::span<const std::int32_t> list) {
  if (!multi) return ReplyOfPort(n, n.port).value1;
  double sum = 0;
  double conductance = 0;
  bool shorted = false;
  for (std::int32_t port : list) {
    const double value = ReplyOfPort(n, port).value1;
    sum += value;
    if (value > 0) conductance += 1.0 / value;
    else shorted = true;
  }
  switch (WholeOf(n.code)) {
    case Whole::Sum: return WireRounded(sum, FactorOf(n.code));
    case Whole::Average: return list.empty() ? sum : sum / static_cast<double>(list.size());
    case Whole::Parallel: return shorted || conductance == 0 ? 0.0 : 1.0 / conductance;
  }
  return sum;
}

void ApplyReadings(LoadValues& v, const Notification& n, bool multi, std::span<const std::int32_t> list) {
  if (!multi) {
    loadlink::TakeReadings(v, ReplyOfPort(n, n.port));
    return;
  }
  v.voltage = v.current = v.power = 0;
  v.operation = 255;
  v.query = 65535;
  for (std::int32_t port : list) {
    const ReplyState& r = ReplyOfPort(n, port);
    v.voltage += r.value1;
    v.current += r.value2;
    v.power += r.value3;
    v.operation &= r.bytes[0];
    v.query &= loadlink::QueryWord(r);
  }
  if (!list.empty()) v.voltage /= static_cast<double>(list.size());
  v.current = WireRounded(v.current, loadlink::kTenthMilliFactor);
  v.power = WireRounded(v.power, loadlink::kMilliFactor);
}

// The state bits of reply 95 that all loads acting as one must share.
constexpr unsigned kSharedStateBits = loadlink::opbit::TriggerWait | loadlink::opbit::Remote |
                                      loadlink::opbit::InputOn | loadlink::opbit::LocalKeys | loadlink::opbit::Sense;

// What one load's answer reads back, in units that loads in agreement share: its byte, its state
// bits, or its level in wire units.
std::optional<std::int64_t> ReadBack(int replyCode, const ReplyState& r) {
  switch (replyCode) {
    case code::ReadMode: case code::ReadListOperationMode: case code::ReadListRepeatMode:
    case code::ReadListStepCount: case code::ReadRunModePair: case code::ReadLoadOnState:
    case code::ReadTriggerMode: case code::ReadRunMode:
      return r.bytes[0];
    case code::ReadInputs:
      return r.bytes[0] & kSharedStateBits;
    case code::ReadMaxVoltage: case code::ReadMaxCurrent: case code::ReadMaxPower: case code::ReadCcCurrent:
    case code::ReadCvVoltage: case code::ReadCwPower: case code::ReadCrResistance: case code::ReadBatteryMinVoltage:
      return std::llround(r.value1 * FactorOf(replyCode));
    case code::ReadLoadOnValue:
      return std::llround(r.value1);
    default:
      return std::nullopt;
  }
}

// How far apart the read-backs of loads in agreement may be: a shared level's last load takes the
// remainder of the equal shares, up to one unit less than the number of loads more.
std::int64_t Tolerance(int replyCode, std::size_t loads) {
  switch (replyCode) {
    case code::ReadMaxCurrent: case code::ReadMaxPower: case code::ReadCcCurrent: case code::ReadCwPower:
      return static_cast<std::int64_t>(loads) - 1;
    default:
      return 0;
  }
}

void ApplyMaximum(LoadValues& v, const Notification& n, bool multi, std::span<const std::int32_t> list) {
  v.maxVoltage = v.maxCurrent = v.maxPower = 0;
  const double value = CombinedValue1(n, multi, list);
  switch (n.code) {
    case code::ReadMaxVoltage: v.maxVoltage = value; break;
    case code::ReadMaxCurrent: v.maxCurrent = value; break;
    default: v.maxPower = value; break;
  }
}

void ApplyModel(LoadValues& v, const ReplyState& r) {
  v.address = r.bytes[0];
  v.model = loadlink::ModelText(r);
  v.version = loadlink::VersionText(r);
  v.barCode = loadlink::SerialText(r);
}

}  // namespace

const ReplyState& ReplyOfPort(const Notification& notification, int port) {
  static const ReplyState cleared{};
  return port >= 0 && port < kSlotCount ? notification.replies[static_cast<std::size_t>(port)] : cleared;
}

bool LoadsDisagree(const Notification& n, std::span<const std::int32_t> list) {
  std::optional<std::int64_t> lowest, highest;
  for (std::int32_t port : list) {
    const std::optional<std::int64_t> value = ReadBack(n.code, ReplyOfPort(n, port));
    if (!value) return false;
    lowest = lowest ? std::min(*lowest, *value) : *value;
    highest = highest ? std::max(*highest, *value) : *value;
  }
  return lowest && *highest - *lowest > Tolerance(n.code, list.size());
}

void ApplyNotification(LoadValues& values, const Notification& n, bool multi, std::span<const std::int32_t> list) {
  values.haveNewData = static_cast<std::int16_t>(n.code);
  values.notifiedPort = static_cast<std::int16_t>(n.port);
  switch (n.code) {
    case code::ReadInputs:
      ApplyReadings(values, n, multi, list);
      break;
    case code::ReadMaxVoltage: case code::ReadMaxCurrent: case code::ReadMaxPower:
      ApplyMaximum(values, n, multi, list);
      break;
    case code::ReadBatteryMinVoltage:
      values.operationModeValue = 0;  // its value has its own getter
      values.batteriesMinVoltage = CombinedValue1(n, multi, list);
      break;
    case code::ReadLoadOnValue: case code::ReadLoadOnState:
      loadlink::TakeProtectionReadBack(values, n.code, ReplyOfPort(n, n.port));
      break;
    case code::ReadCcCurrent: case code::ReadCvVoltage: case code::ReadCwPower: case code::ReadCrResistance:
      values.operationModeValue = CombinedValue1(n, multi, list);
      break;
    case code::ReadMode:
      values.operationMode = ReplyOfPort(n, n.port).bytes[0];
      break;
    case code::ReadModel:
      ApplyModel(values, ReplyOfPort(n, n.port));
      break;
    case code::ReadBarCode:
      values.barCode = loadlink::BarCodeText(ReplyOfPort(n, n.port));
      break;
    default:
      break;
  }
}

}  // namespace tavrix
