/*
 * Builds the poll batches that the battery controller installs to start, step, stop or close a
 * discharge, and to set and read back the load's own protection. Each step pairs a request sent at
 * a given index with either a callback run on acceptance or a reply code and a reader that stores
 * the answer. Every batch ends with the readings request, so the controller can tell from the step
 * index that a batch has been answered through.
 */
#include "app/battery/battery_batches.h"

#include "link/protocol/frame_codec.h"

namespace veldar {

namespace {

PollStep Readings() {
  return PollStep([](LoadLink& link, std::int16_t index) { link.SetLoadReadGoNgData(index); });
}

PollStep Input(bool on, std::function<void()> accepted = {}) {
  return PollStep([on](LoadLink& link, std::int16_t index) { link.SetLoadInputState(index, on ? 1 : 0); },
                  std::move(accepted));
}

PollStep Setpoint(int mode, double value, std::function<void()> accepted) {
  return PollStep([mode, value](LoadLink& link, std::int16_t index) {
    // The int mode is narrowed to the link's 16-bit type and goes in the same request as the
    // value.
    link.SetLoadOperationModeValue(index, static_cast<std::int16_t>(mode), value);
  }, std::move(accepted));
}

PollStep Mode(int mode) {
  return PollStep(
      [mode](LoadLink& link, std::int16_t index) { link.SetLoadOperationMode(index, static_cast<std::int16_t>(mode)); });
}

}  // namespace

PollBatch DischargeStartBatch(int mode, double setpoint, std::function<void()> setpointTaken, std::function<void()> inputOn) {
  return {Mode(mode), Setpoint(mode, setpoint, std::move(setpointTaken)), Input(true, std::move(inputOn)), Readings()};
}

PollBatch DischargeNextStepBatch(int mode, double setpoint, std::function<void()> setpointTaken) {
  return {Setpoint(mode, setpoint, std::move(setpointTaken)), Readings()};
}

namespace {

// The port the link last used; it is read when each step is sent, not when the batch is built.
int ProtectionPort(LoadLink& link) { return link.GetCommPortCur(); }

PollStep SetMinimum(double volts, std::function<void()> accepted = {}) {
  // The minimum voltage request names the port; with one load that is the port answering last.
  return PollStep([volts](LoadLink& link, std::int16_t index) {
    link.SetLoadBatteriesMinVoltage(static_cast<std::int16_t>(ProtectionPort(link)), index, volts);
  }, std::move(accepted));
}

PollStep TimerState(bool armed, std::function<void()> accepted = {}) {
  return PollStep([armed](LoadLink& link, std::int16_t index) { link.SetLoadOnState(index, armed ? 1 : 0); },
                  std::move(accepted));
}

void AppendDisarm(PollBatch& batch, std::optional<double> previousMinimum) {
  // With no earlier minimum read, nothing is appended: the minimum could not be put back, so the
  // timer is left as it is too. The timer goes off before the minimum is restored.
  if (!previousMinimum) return;
  batch.push_back(TimerState(false));
  batch.push_back(SetMinimum(*previousMinimum));
}

}  // namespace

PollBatch DischargeStopBatch(std::optional<double> disarm, std::function<void()> inputOff) {
  PollBatch batch{Input(false, std::move(inputOff))};
  AppendDisarm(batch, disarm);
  batch.push_back(Readings());
  return batch;
}

PollBatch DischargeCloseBatch(std::optional<double> disarm) {
  PollBatch batch{Input(false), Mode(0)};
  AppendDisarm(batch, disarm);
  batch.push_back(Readings());
  return batch;
}

PollBatch SafetyNetBatch(const SafetyNetSettings& settings, SafetyNetAnswers& answers) {
  // Cleared first so answers from an earlier batch cannot pass for this one's; a step never
  // answered leaves its optional empty and its bit unset.
  answers = {};
  // The callbacks capture this pointer, not a copy, which is why `answers` must outlive the batch.
  SafetyNetAnswers* a = &answers;
  // Used twice: before the minimum is set, to restore it later, and after, to check it; `into`
  // refers to a member of *a.
  auto readMinimum = [](std::optional<double>& into) {
    return PollStep(
        [](LoadLink& link, std::int16_t index) {
          link.SetGetLoadBatteriesMinVoltage(static_cast<std::int16_t>(ProtectionPort(link)), index);
        },
        loadlink::code::ReadBatteryMinVoltage,
        [&into](LoadLink& link) { into = link.GetLoadBatteriesMinVoltage(static_cast<std::int16_t>(ProtectionPort(link))); });
  };
  // The accepted bits 1, 2 and 4 together make kSafetyNetAllAccepted, 7.
  return {
      readMinimum(a->previousMinimum),
      SetMinimum(settings.minimumVoltage, [a] { a->accepted |= 1; }),
      readMinimum(a->minimumVoltage),
      PollStep([s = settings.loadOnSeconds](LoadLink& link, std::int16_t index) { link.SetLoadOnValue(index, s); },
               [a] { a->accepted |= 2; }),
      PollStep([](LoadLink& link,
                  std::int16_t index) { link.SetGetLoadOnValue(static_cast<std::int16_t>(ProtectionPort(link)), index); },
               loadlink::code::ReadLoadOnValue,
               [a](LoadLink& link) { a->loadOnSeconds = link.GetLoadOnValue(static_cast<std::int16_t>(ProtectionPort(link))); }),
      TimerState(settings.timerArmed, [a] { a->accepted |= 4; }),
      PollStep([](LoadLink& link,
                  std::int16_t index) { link.SetGetLoadOnState(static_cast<std::int16_t>(ProtectionPort(link)), index); },
               loadlink::code::ReadLoadOnState,
               [a](LoadLink& link) { a->timerState = link.GetLoadOnState(static_cast<std::int16_t>(ProtectionPort(link))); }),
      Readings(),
  };
}

}  // namespace veldar
