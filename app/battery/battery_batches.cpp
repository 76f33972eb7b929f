#include "app/battery/battery_batches.h"

namespace veldar {

namespace {

PollStep Readings() {
  return PollStep([](LoadLink& link, std::int16_t index) { link.SetLoadReadGoNgData(index); });
}

PollStep Input(bool on, std::function<void()> accepted = {}) {
  return PollStep([on](LoadLink& link, std::int16_t index) { link.SetLoadInputState(index, on ? 1 : 0); },
                  std::move(accepted));
}

PollStep Setpoint(int mode, double value) {
  return PollStep([mode, value](LoadLink& link, std::int16_t index) {
    link.SetLoadOperationModeValue(index, static_cast<std::int16_t>(mode), value);
  });
}

PollStep Mode(int mode) {
  return PollStep(
      [mode](LoadLink& link, std::int16_t index) { link.SetLoadOperationMode(index, static_cast<std::int16_t>(mode)); });
}

}  // namespace

PollBatch DischargeStartBatch(int mode, double setpoint, std::function<void()> inputOn) {
  return {Mode(mode), Setpoint(mode, setpoint), Input(true, std::move(inputOn)), Readings()};
}

PollBatch DischargeNextStepBatch(int mode, double setpoint) { return {Setpoint(mode, setpoint), Readings()}; }

PollBatch DischargeStopBatch() { return {Input(false), Readings()}; }

PollBatch DischargeCloseBatch() { return {Mode(0), Input(false), Readings()}; }

PollBatch SafetyNetBatch(const SafetyNetSettings& settings, std::function<void(int step)> accepted) {
  auto onAccepted = [accepted](int step) { return [accepted, step] { accepted(step); }; };
  // The minimum voltage request names the port; with one load that is the port answering last.
  return {PollStep([v = settings.minimumVoltage](LoadLink& link,
                                                 std::int16_t index) { link.SetLoadBatteriesMinVoltage(link.GetCommPortCur(), index, v); },
                   onAccepted(0)),
          PollStep([s = settings.loadOnSeconds](LoadLink& link, std::int16_t index) { link.SetLoadOnValue(index, s); },
                   onAccepted(1)),
          PollStep([armed = settings.timerArmed](LoadLink& link,
                                                 std::int16_t index) { link.SetLoadOnState(index, armed ? 1 : 0); },
                   onAccepted(2)),
          Readings()};
}

}  // namespace veldar
