#include "link/protocol/load_values.h"

namespace loadlink {

void TakeReadings(LoadValues& values, const ReplyState& state) {
  values.voltage = state.value1;
  values.current = state.value2;
  values.power = state.value3;
  values.operation = state.bytes[0];
  values.query = QueryWord(state);
}

bool IsSetpointReadBack(int replyCode) {
  return replyCode == code::ReadCcCurrent || replyCode == code::ReadCvVoltage || replyCode == code::ReadCwPower ||
         replyCode == code::ReadCrResistance;
}

}  // namespace loadlink
