/*
 * Decides from a fixed list of read codes whether a request is a read. AnswerCodeOf gives the
 * reply code expected for a request, and AnswersRequest tests a received reply against the request
 * it was sent for.
 */
#include "link/protocol/reply_match.h"

#include <algorithm>
#include <array>

#include "link/protocol/frame_codec.h"

namespace loadlink {
namespace {

constexpr std::array kReads = {
    code::ReadMaxVoltage, code::ReadMaxCurrent, code::ReadMaxPower, code::ReadMode, code::ReadCcCurrent,
    code::ReadCvVoltage, code::ReadCwPower, code::ReadCrResistance, code::ReadListOperationMode,
    code::ReadListRepeatMode, code::ReadListStepCount, code::ReadListStepCc, code::ReadListStepCc + 2,
    code::ReadListStepCc + 4, code::ReadListStepCc + 6, code::ReadRunModePair, code::ReadBatteryMinVoltage,
    code::ReadLoadOnValue, code::ReadLoadOnState, code::ReadTriggerMode, code::ReadRunMode, code::ReadInputs,
    code::ReadModel, code::ReadBarCode,
};

}  // namespace

bool IsReadRequest(int command) { return std::find(kReads.begin(), kReads.end(), command) != kReads.end(); }

int AnswerCodeOf(int command) { return IsReadRequest(command) ? command : code::Status; }

bool AnswersRequest(int command, int replyCode, std::uint8_t status) {
  if (!IsReadRequest(command)) return replyCode == code::Status;
  // A status reply carrying Ok does not answer a read, since the read's own reply is expected;
  // only an error status counts as its refusal.
  return replyCode == command || (replyCode == code::Status && status != status::Ok);
}

}  // namespace loadlink
