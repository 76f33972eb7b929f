/*
 * Maps a raw command code to a StepWriter, which queues step 0 of that code through its control
 * method with the user's values. Fixed codes are listed in the switch, and ModeFamily derives a
 * mode or index from the codes in its ranges. A code matched by neither yields an empty function,
 * which callers can test. Missing values read as 0, and values passed as 16-bit arguments are
 * range-checked first.
 */
#include "tools/loadctl/raw_command.h"

#include <string>

#include "tools/loadctl/errors.h"

namespace loadctl {
namespace {

using tavrix::CTavrixCtrl;
using Values = std::vector<double>;

// A missing value reads as 0.0, so "raw 34" with no values passes 0.
double Value(const Values& v, std::size_t i) { return i < v.size() ? v[i] : 0.0; }

// A value passed to a method argument of 16 bits; beyond that range it is a usage error.
std::int16_t Short(const Values& v, std::size_t i) {
  const double value = Value(v, i);
  // The open bounds admit fractions that truncate into range: 32767.5 becomes 32767 and -32768.5
  // becomes -32768. NaN fails every comparison and so throws.
  if (!(value > -32769.0 && value < 32768.0)) throw UsageError("value out of range -32768..32767: " + std::to_string(value));
  return static_cast<std::int16_t>(value);
}

// Setters of the form (Index, short Value).
StepWriter ShortSetter(void (CTavrixCtrl::*setter)(std::int16_t, std::int16_t)) {
  // Index is always 0, and the port argument is ignored.
  return [setter](CTavrixCtrl& c, std::int16_t, const Values& v) { (c.*setter)(0, Short(v, 0)); };
}
// Setters of the form (Index, double Value).
StepWriter DoubleSetter(void (CTavrixCtrl::*setter)(std::int16_t, double)) {
  return [setter](CTavrixCtrl& c, std::int16_t, const Values& v) { (c.*setter)(0, Value(v, 0)); };
}
// Read requests of the form (Index).
StepWriter IndexRead(void (CTavrixCtrl::*setter)(std::int16_t)) {
  return [setter](CTavrixCtrl& c, std::int16_t, const Values&) { (c.*setter)(0); };
}
// Read requests of the form (Port, Index).
StepWriter PortRead(void (CTavrixCtrl::*setter)(std::int16_t, std::int16_t)) {
  // Unlike the writers above, this one passes the port on.
  return [setter](CTavrixCtrl& c, std::int16_t port, const Values&) { (c.*setter)(port, 0); };
}

StepWriter ModeFamily(int code) {
  // Codes 35, 37 and 39 read a maximum at (code - 35) / 2, so 37 reads index 1.
  if (code >= 35 && code <= 39 && code % 2 == 1) {
    return [code](CTavrixCtrl& c, std::int16_t port, const Values&) {
      c.SetLoadReadMaxValue(port, 0, static_cast<std::int16_t>((code - 35) / 2));
    };
  }
  // Codes 42..49 go in pairs that share a mode: the even one sets it with value 0 and the odd one
  // reads it. 44 and 45 both give mode 1.
  if (code >= 42 && code <= 49) {
    const auto mode = static_cast<std::int16_t>((code - 42) / 2);
    if (code % 2 == 0) return [mode](CTavrixCtrl& c, std::int16_t, const Values& v) { c.SetLoadOperationModeValue(0, mode, Value(v, 0)); };
    return [mode](CTavrixCtrl& c, std::int16_t, const Values&) { c.SetLoadReadOperationModeValue(0, mode); };
  }
  // Codes 50, 52, 54 and 56 give modes 0..3. They take five values, and only the fifth is 16-bit
  // and checked.
  if (code >= 50 && code <= 56 && code % 2 == 0) {
    const auto mode = static_cast<std::int16_t>((code - 50) / 2);
    return [mode](CTavrixCtrl& c, std::int16_t, const Values& v) {
      c.SetLoadTranValue(0, mode, Value(v, 0), Value(v, 1), Value(v, 2), Value(v, 3), Short(v, 4));
    };
  }
  // Codes 64..71 give modes 0..3, so 66 gives mode 1. Even codes write a step: value 1 is the
  // 16-bit step number, and values 0 and 2 are doubles. Odd codes read the step named by value 0.
  if (code >= 64 && code <= 71) {
    const auto mode = static_cast<std::int16_t>((code - 64) / 2);
    if (code % 2 == 0) {
      return [mode](CTavrixCtrl& c, std::int16_t, const Values& v) {
        c.SetLoadListOneStepValue(0, Short(v, 1), mode, Value(v, 0), Value(v, 2));
      };
    }
    return [mode](CTavrixCtrl& c, std::int16_t port, const Values& v) { c.SetGetLoadListOneStepValue(port, 0, Short(v, 0), mode); };
  }
  // An empty StepWriter is what tells the caller that no method queues this code.
  return {};
}

}  // namespace

StepWriter RawStepWriter(int code) {
  switch (code) {
    case 32: return ShortSetter(&CTavrixCtrl::SetLoadControlMode);
    case 33: return ShortSetter(&CTavrixCtrl::SetLoadInputState);
    case 34: return DoubleSetter(&CTavrixCtrl::SetLoadMaxVoltage);
    case 36: return DoubleSetter(&CTavrixCtrl::SetLoadMaxCurrent);
    case 38: return DoubleSetter(&CTavrixCtrl::SetLoadMaxPower);
    case 40: return ShortSetter(&CTavrixCtrl::SetLoadOperationMode);
    case 41: return IndexRead(&CTavrixCtrl::SetLoadReadOperationMode);
    case 58: return ShortSetter(&CTavrixCtrl::SetLoadListOperationMode);
    case 59: return IndexRead(&CTavrixCtrl::SetGetLoadListOperationMode);
    case 60: return ShortSetter(&CTavrixCtrl::SetLoadListRepeatMode);
    case 61: return PortRead(&CTavrixCtrl::SetGetLoadListRepeatMode);
    case 62: return ShortSetter(&CTavrixCtrl::SetLoadListStepCount);
    case 63: return PortRead(&CTavrixCtrl::SetGetLoadListStepCount);
    // The file name sent is always empty; only the 16-bit index comes from the values.
    case 72: return [](CTavrixCtrl& c, std::int16_t, const Values& v) { c.SetLoadListFileName(0, Short(v, 0), ""); };
    case 74: return ShortSetter(&CTavrixCtrl::SetLoadListSaveMode);
    case 75: return PortRead(&CTavrixCtrl::SetGetLoadRunMode);
    case 76: return ShortSetter(&CTavrixCtrl::SetLoadListSaveArea);
    // This writer passes the port and value 0, unlike the plain DoubleSetter.
    case 78: return [](CTavrixCtrl& c, std::int16_t port, const Values& v) { c.SetLoadBatteriesMinVoltage(port, 0, Value(v, 0)); };
    case 79: return PortRead(&CTavrixCtrl::SetGetLoadBatteriesMinVoltage);
    case 80: return DoubleSetter(&CTavrixCtrl::SetLoadOnValue);
    case 81: return PortRead(&CTavrixCtrl::SetGetLoadOnValue);
    case 82: return ShortSetter(&CTavrixCtrl::SetLoadOnState);
    case 83: return PortRead(&CTavrixCtrl::SetGetLoadOnState);
    case 85: return ShortSetter(&CTavrixCtrl::SetLoadLocalKey);
    case 86: return ShortSetter(&CTavrixCtrl::SetLoadRemoteMeasure);
    case 88: return ShortSetter(&CTavrixCtrl::SetLoadTriggerMode);
    case 89: return PortRead(&CTavrixCtrl::SetGetLoadTriggerMode);
    case 90: return IndexRead(&CTavrixCtrl::SetLoadSendTrigger);
    case 93: return ShortSetter(&CTavrixCtrl::SetLoadRunMode);
    case 94: return IndexRead(&CTavrixCtrl::SetGetLoadWorkMode);
    case 95: return IndexRead(&CTavrixCtrl::SetLoadReadGoNgData);
    case 106: return IndexRead(&CTavrixCtrl::SetLoadReadModel);
    case 107: return IndexRead(&CTavrixCtrl::SetGetLoadBarCode);
    // Codes outside the switch fall through to the derived ranges.
    default: return ModeFamily(code);
  }
}

}  // namespace loadctl
