/*
 * Copies the fields of one load's decoded reply state into its LoadValues: the readings of reply
 * 95 and the battery-test read-backs 79, 81 and 83. It also recognises the four setpoint read-back
 * codes.
 */
#include "link/protocol/load_values.h"

namespace loadlink {

void TakeReadings(LoadValues& values, const ReplyState& state) {
  values.voltage = state.value1;
  values.current = state.value2;
  values.power = state.value3;
  values.operation = state.bytes[0];
  values.query = QueryWord(state);
}

// Codes other than these three return false and leave the values unchanged.
bool TakeProtectionReadBack(LoadValues& values, int replyCode, const ReplyState& state) {
  switch (replyCode) {
    case code::ReadBatteryMinVoltage: values.batteriesMinVoltage = state.value1; return true;
    case code::ReadLoadOnValue: values.loadOnValue = state.value1; return true;
    case code::ReadLoadOnState: values.loadOnState = state.bytes[0]; return true;
    default: return false;
  }
}

bool IsSetpointReadBack(int replyCode) {
  return replyCode == code::ReadCcCurrent || replyCode == code::ReadCvVoltage || replyCode == code::ReadCwPower ||
         replyCode == code::ReadCrResistance;
}

}  // namespace loadlink
