#include "link/tavrix/notification_handler.h"

#include "link/protocol/frame_codec.h"

namespace tavrix {
namespace {

using loadlink::ReplyState;
namespace code = loadlink::code;

// Sum of value1 over the list, or the notified port's value1 in single-port mode.
double CombinedValue1(const Notification& n, bool multi, std::span<const std::int32_t> list) {
  if (!multi) return ReplyOfPort(n, n.port).value1;
  double sum = 0;
  for (std::int32_t port : list) sum += ReplyOfPort(n, port).value1;
  return sum;
}

// Voltages, powers and resistances of loads in parallel are averaged; N = 0 leaves the sum.
double Averaged(double sum, bool multi, std::size_t ports) {
  return multi && ports > 0 ? sum / static_cast<double>(ports) : sum;
}

void ApplyReadings(LoadValues& v, const Notification& n, bool multi, std::span<const std::int32_t> list) {
  v.voltage = v.current = v.power = 0;
  v.operation = 255;
  v.query = 65535;
  if (!multi) {
    const ReplyState& r = ReplyOfPort(n, n.port);
    v.voltage = r.value1;
    v.current = r.value2;
    v.power = r.value3;
    v.operation = r.bytes[0];
    v.query = loadlink::QueryWord(r);
    return;
  }
  for (std::int32_t port : list) {
    const ReplyState& r = ReplyOfPort(n, port);
    v.voltage += r.value1;
    v.current += r.value2;
    v.power += r.value3;
    v.operation &= r.bytes[0];
    v.query &= loadlink::QueryWord(r);
  }
  v.voltage = Averaged(v.voltage, multi, list.size());
  v.power = Averaged(v.power, multi, list.size());
}

void ApplyMaximum(LoadValues& v, const Notification& n, bool multi, std::span<const std::int32_t> list) {
  v.maxVoltage = v.maxCurrent = v.maxPower = 0;
  const double value = CombinedValue1(n, multi, list);
  switch (n.code) {
    case code::ReadMaxVoltage: v.maxVoltage = Averaged(value, multi, list.size()); break;
    case code::ReadMaxCurrent: v.maxCurrent = value; break;
    default: v.maxPower = Averaged(value, multi, list.size()); break;
  }
}

void ApplySetpoint(LoadValues& v, const Notification& n, bool multi, std::span<const std::int32_t> list) {
  v.operationModeValue = 0;
  if (n.code == code::ReadBatteryMinVoltage) return;
  const double value = CombinedValue1(n, multi, list);
  v.operationModeValue = n.code == code::ReadCcCurrent ? value : Averaged(value, multi, list.size());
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
    case code::ReadCcCurrent: case code::ReadCvVoltage: case code::ReadCwPower: case code::ReadCrResistance:
    case code::ReadBatteryMinVoltage:
      ApplySetpoint(values, n, multi, list);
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
