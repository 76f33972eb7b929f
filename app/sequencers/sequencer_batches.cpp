/*
 * Builds the poll batches the sequencers install. Each batch is a list of steps, and each step is
 * a callable that sends one load command for the load index it is given. Every batch here ends
 * with the readings step, so the shown values follow each change.
 */
#include "app/sequencers/sequencer_batches.h"

#include "app/sequencers/transient_limits.h"

namespace veldar {

namespace {

using Index = std::int16_t;
// These are the run-mode values the transient start and end batches write, and the trigger source
// set before a Pulse or Toggle transient.
constexpr std::int16_t kTransientRunMode = 2;
constexpr std::int16_t kOpenRunMode = 0;
constexpr std::int16_t kBusTriggerSource = 2;

PollStep readings() {
  return PollStep([](LoadLink& link, Index i) { link.SetLoadReadGoNgData(i); });
}

PollStep setpoint(int mode, double value) {
  return PollStep([mode, value](LoadLink& link, Index i) {
    link.SetLoadOperationModeValue(i, static_cast<std::int16_t>(mode), value);
  });
}

PollStep readSetpoint(int mode) {
  return PollStep([mode](LoadLink& link, Index i) { link.SetLoadReadOperationModeValue(i, static_cast<std::int16_t>(mode)); });
}

PollStep runMode(std::int16_t value) {
  return PollStep([value](LoadLink& link, Index i) { link.SetLoadRunMode(i, value); });
}

}  // namespace

PollBatch ModeAndSetpointBatch(int mode, double value) {
  PollBatch batch;
  batch.emplace_back([mode](LoadLink& link, Index i) { link.SetLoadOperationMode(i, static_cast<std::int16_t>(mode)); });
  batch.push_back(setpoint(mode, value));
  batch.push_back(readSetpoint(mode));
  batch.push_back(readings());
  return batch;
}

PollBatch ListNextStepBatch(int mode, double value) { return {setpoint(mode, value), readings()}; }

PollBatch HotKeyBatch(int mode, double value) { return {setpoint(mode, value), readSetpoint(mode), readings()}; }

PollBatch TransientStartBatch(int mode, const TransientPreset& preset, TriggerMode trigger) {
  // Clamping first keeps a width or level from a file inside its wire field, so nothing wraps on
  // the way out.
  const TransientPreset p = ClampToWire(mode, preset);
  PollBatch batch;
  // Continuous runs without the trigger-source step, so its steps are numbered one lower.
  if (trigger != TriggerMode::Continuous)
    batch.emplace_back([](LoadLink& link, Index i) { link.SetLoadTriggerMode(i, kBusTriggerSource); });
  batch.emplace_back([mode, p, trigger](LoadLink& link, Index i) {
    // The B level and width go before the A pair, and the trigger mode goes out as its enum value.
    link.SetLoadTranValue(i, static_cast<std::int16_t>(mode), p.LevelB, p.WidthB, p.LevelA, p.WidthA,
                          static_cast<std::int16_t>(trigger));
  });
  batch.push_back(runMode(kTransientRunMode));
  batch.push_back(readings());
  return batch;
}

PollBatch TransientEndBatch() { return {runMode(kOpenRunMode), readings()}; }

PollBatch TriggerBatch() {
  return {PollStep([](LoadLink& link, Index i) { link.SetLoadSendTrigger(i); }), readings()};
}

}  // namespace veldar
