/*
 * Builds each batch as a list of PollSteps. Each step is a lambda that sends one request to the
 * load at the given index and, for some steps, carries a callback run when the load accepts the
 * request, or an answer handler. Small step makers are shared, and most control batches reuse
 * ReadingsBatch as their tail through thenReadBack, so a change to the readings cycle changes
 * every read-back batch. Step numbers follow from the concatenation order, so inserting a step
 * shifts all the steps after it.
 */
#include "app/core/load_batches.h"

#include "app/core/mode_rules.h"
#include "link/protocol/frame_codec.h"

namespace veldar {

namespace {

std::int16_t flag(bool on) { return on ? 1 : 0; }

PollStep controlModeStep(bool pc) {
  return {[pc](LoadLink& link, std::int16_t i) { link.SetLoadControlMode(i, flag(pc)); }};
}

PollStep runModeStep(bool shorted, std::function<void()> accepted) {
  return {[shorted](LoadLink& link, std::int16_t i) { link.SetLoadRunMode(i, flag(shorted)); }, std::move(accepted)};
}

PollStep inputOffStep(std::function<void()> accepted) {
  return {[](LoadLink& link, std::int16_t i) { link.SetLoadInputState(i, 0); }, std::move(accepted)};
}

PollStep modeStep(int mode) {
  const auto m = static_cast<std::int16_t>(mode);
  return {[m](LoadLink& link, std::int16_t i) { link.SetLoadOperationMode(i, m); }};
}

// `steps`, then the read-back of the readings batch.
PollBatch thenReadBack(PollBatch steps, int mode) {
  // Example: ModeBatch(mode) is the mode step followed by these two, three steps in all.
  for (PollStep& step : ReadingsBatch(mode)) steps.push_back(std::move(step));
  return steps;
}

// A setting followed by the mode sent again and the read-back.
PollBatch settingWithReadBack(PollStep setting, int mode) { return thenReadBack({std::move(setting), modeStep(mode)}, mode); }

}  // namespace

PollBatch IdentificationBatch() {
  return {
      controlModeStep(true),
      {[](LoadLink& link, std::int16_t i) { link.SetGetLoadBarCode(i); }},
      {[](LoadLink& link, std::int16_t i) { link.SetLoadReadModel(i); }},
      {[](LoadLink& link, std::int16_t i) { link.SetLoadReadOperationMode(i); }},
  };
}

PollBatch LimitsBatch(const TConfigRecord& record, const TLoadType& model) {
  // MaximumToSend pairs each configured maximum with the model's rating. The voltage, current and
  // power maxima are read from the CV, CC and CW rows of the record.
  const double maxVoltage = MaximumToSend(record.step(kModeCv, StepKind::Maximum), model.maxVoltage);
  const double maxCurrent = MaximumToSend(record.step(kModeCc, StepKind::Maximum), model.maxCurrent);
  const double maxPower = MaximumToSend(record.step(kModeCw, StepKind::Maximum), model.maxPower);
  return {
      controlModeStep(true),
      {[maxVoltage](LoadLink& link, std::int16_t i) { link.SetLoadMaxVoltage(i, maxVoltage); }},
      {[maxCurrent](LoadLink& link, std::int16_t i) { link.SetLoadMaxCurrent(i, maxCurrent); }},
      {[maxPower](LoadLink& link, std::int16_t i) { link.SetLoadMaxPower(i, maxPower); }},
      {[](LoadLink& link, std::int16_t i) { link.SetLoadReadOperationMode(i); }},
      {[](LoadLink& link, std::int16_t i) { link.SetGetLoadWorkMode(i); }},
      {[](LoadLink& link, std::int16_t i) { link.SetLoadReadGoNgData(i); }},
  };
}

PollBatch ReadingsBatch(int mode) {
  const auto m = static_cast<std::int16_t>(mode);
  return {
      {[m](LoadLink& link, std::int16_t i) { link.SetLoadReadOperationModeValue(i, m); }},
      {[](LoadLink& link, std::int16_t i) { link.SetLoadReadGoNgData(i); }},
  };
}

PollBatch ModeBatch(int mode) { return thenReadBack({modeStep(mode)}, mode); }

PollBatch SetpointBatch(int mode, double value) {
  const auto m = static_cast<std::int16_t>(mode);
  // The setpoint batch has no separate mode step, because the setting itself carries the mode
  // along with the value.
  return thenReadBack({{[m, value](LoadLink& link, std::int16_t i) { link.SetLoadOperationModeValue(i, m, value); }}},
                      mode);
}

PollBatch InputBatch(int mode, bool on) {
  // Gives four steps: 0 input on or off, 1 the mode again, 2 the setpoint read back, 3 readings.
  return settingWithReadBack({[on](LoadLink& link, std::int16_t i) { link.SetLoadInputState(i, flag(on)); }}, mode);
}

PollBatch LocalKeyBatch(int mode, bool enabled) {
  return settingWithReadBack({[enabled](LoadLink& link, std::int16_t i) { link.SetLoadLocalKey(i, flag(enabled)); }},
                             mode);
}

PollBatch RemoteSenseBatch(int mode, bool remote) {
  return settingWithReadBack(
      {[remote](LoadLink& link, std::int16_t i) { link.SetLoadRemoteMeasure(i, flag(remote)); }}, mode);
}

PollBatch ShortBatch(int mode, bool shorted, std::function<void()> accepted) {
  return settingWithReadBack(runModeStep(shorted, std::move(accepted)), mode);
}

// This batch has no read-back, unlike ControlWithReadBackBatch.
PollBatch ControlModeBatch(bool pc) { return {controlModeStep(pc)}; }

PollBatch SafeStateBatch(std::function<void()> shortOpened) {
  // Only the run-mode step reports acceptance; the input-off step carries an empty callback.
  return {runModeStep(false, std::move(shortOpened)), inputOffStep({})};
}

PollBatch SafeStateReadBackBatch(int mode, std::function<void()> shortOpened, std::function<void()> inputOff) {
  // Steps: 0 run mode open, 1 input off, 2 work mode read, 3 setpoint read, 4 readings.
  return thenReadBack({runModeStep(false, std::move(shortOpened)), inputOffStep(std::move(inputOff)),
                       {[](LoadLink& link, std::int16_t i) { link.SetGetLoadWorkMode(i); }}},
                      mode);
}

PollBatch ModeReadBackBatch(int mode) {
  return {modeStep(mode), {[](LoadLink& link, std::int16_t i) { link.SetLoadReadOperationMode(i); }}};
}

PollBatch MaximumBatch(int maximumMode, double value, int mode) {
  // Any maximum mode other than CW sets the current maximum.
  PollStep setting = maximumMode == kModeCw
                         ? PollStep{[value](LoadLink& link, std::int16_t i) { link.SetLoadMaxPower(i, value); }}
                         : PollStep{[value](LoadLink& link, std::int16_t i) { link.SetLoadMaxCurrent(i, value); }};
  return settingWithReadBack(std::move(setting), mode);
}

PollBatch ResetBatch(std::function<void()> shortOpened) {
  PollBatch batch = SafeStateBatch(std::move(shortOpened));
  batch.push_back(modeStep(kModeCc));
  // front() is SetpointBatch's own setting without its read-back. CC at 0 becomes step 3, so steps
  // 0 to 3 are the four settings counted by kResetSettings, and step 4 reads the mode.
  batch.push_back(SetpointBatch(kModeCc, 0).front());
  batch.push_back({[](LoadLink& link, std::int16_t i) { link.SetLoadReadOperationMode(i); }});
  return batch;
}

PollBatch BarCodeBatch(int mode, std::function<void(const std::string&)> barCode) {
  // The third member handles the ReadBarCode answer by passing the link's bar code to `barCode`;
  // the readings read-back follows it as steps 1 and 2.
  return thenReadBack({{[](LoadLink& link, std::int16_t i) { link.SetGetLoadBarCode(i); }, loadlink::code::ReadBarCode,
                        [barCode](LoadLink& link) { barCode(link.GetLoadBarCode()); }}},
                      mode);
}

PollBatch ControlWithReadBackBatch(bool pc, int mode) { return thenReadBack({controlModeStep(pc)}, mode); }

}  // namespace veldar
