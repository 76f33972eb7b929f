#include "app/battery/battery_controller.h"

#include "app/core/poll_engine.h"
#include "app/core/text_helpers.h"
#include "app/records/recorder_name.h"

#include <algorithm>
#include <cmath>

namespace veldar {

namespace {

// Records are committed at least this often while sampling faster.
constexpr qint64 kCommitEveryMs = 200;
constexpr int kSampleTickMs = 20;
// The load's own minimum lies this fraction below the program's, so the program's end condition
// comes first and the load's stays the net beneath it.
constexpr double kSafetyNetVoltageMargin = 0.02;
// The load-on timer runs this much longer than the time limit.
constexpr int kSafetyNetTimeMarginSeconds = 10;
constexpr int kLoadOnSecondsMaximum = 65535;
// Each current of the resistance measurement is held this long before its reading counts.
constexpr qint64 kResistanceSettleMs = 500;

int StepMilliseconds(const DischargeStep& step) {
  return static_cast<int>(std::clamp(std::lround(step.Duration * 1000.0), 1L, 2147483647L));
}

double Shown(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

}  // namespace

BatteryController::BatteryController(PollEngine& poll, BatteryClock clock) : poll_(poll), clock_(std::move(clock)) {
  stepTimer_.setTimerType(Qt::PreciseTimer);
  sampleTimer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&stepTimer_, &QTimer::timeout, &stepTimer_, [this] { nextStep(); });
  QObject::connect(&sampleTimer_, &QTimer::timeout, &sampleTimer_, [this] { sampleTick(); });
}

void BatteryController::Open() {
  if (running()) return;
  meter_.Start({}, clock_.monotonicMs());
  last_ = {};
  startVoltage_.reset();
  lastEnd_.reset();
  message_.clear();
}

bool BatteryController::setSteps(const QVector<DischargeStep>& steps) {
  if (running()) return false;
  steps_ = steps;
  return true;
}

double BatteryController::setpoint() const {
  return position_ < running_.size() ? running_[position_].Current : 0.0;
}

StartOutcome BatteryController::Start(const BatterySettings& settings, const QVector<DischargeStep>& steps,
                                      std::optional<BatteryRunInfo> resume) {
  message_.clear();
  if (running()) return StartOutcome::Started;
  if (poll_.lockout().locked()) {
    message_ = poll_.lockout().refusal();
    return StartOutcome::Busy;
  }
  const std::optional<double> minimum = ParseNumber(settings.minimumVoltageText);
  if (!minimum) {
    message_ = QString::fromLatin1(kVoltageErrorText);
    return StartOutcome::VoltageError;
  }
  if (steps.isEmpty()) return StartOutcome::EmptyList;
  settings_ = settings;
  settings_.samplePeriodMs = std::max(1, settings.samplePeriodMs);
  minimumVoltage_ = *minimum;
  steps_ = steps;
  running_ = StepsInSeconds(steps, settings.unit);

  sampling_ = settings.sampling;
  run_ = resume.value_or(BatteryRunInfo{});
  if (sampling_) {
    QString error;
    if (!CheckRecorderName(settings.recorderName, error) ||
        !records_.Open(RecordsFilePath(settings.recordsFolder, settings.recorderName), error)) {
      message_ = error;
      return StartOutcome::RecordsError;
    }
    if (!resume) {
      run_.started = clock_.now();
      run_.mode = ModeName(settings.mode);
      run_.endCondition = EndConditionName(settings.endCondition);
      run_.settings = SettingsText(settings_);
    }
    if (!records_.BeginRun(run_, error)) {
      records_.Close();
      message_ = error;
      return StartOutcome::RecordsError;
    }
  }
  carried_ = resume ? resume->totals : DischargeTotals{};
  position_ = resume ? std::clamp(resume->listPosition, 0, static_cast<int>(running_.size()) - 1) : 0;
  startVoltage_ = resume ? resume->startVoltage : std::nullopt;
  meter_.Start(carried_, clock_.monotonicMs());
  inputOn_ = false;
  lastEnd_.reset();
  last_ = {};
  recorded_ = 0;
  resistance_ = resume ? resume->internalResistance : std::nullopt;
  resistanceStage_ = settings_.measureResistance && settings_.mode == DischargeMode::ConstantCurrent && !resistance_
                         ? ResistanceStage::AtFullCurrent
                         : ResistanceStage::Off;

  poll_.lockout().take(RunProcedure::BatteryTest);
  if (settings_.safetyNet) {
    phase_ = Phase::Arming;
    safetyAccepted_ = 0;
    poll_.Install(SafetyNetBatch(safetyNetSettings(), [this](int) { ++safetyAccepted_; }));
    poll_.SendFirstStepNow();
  } else {
    beginDischarge();
  }
  return StartOutcome::Started;
}

SafetyNetSettings BatteryController::safetyNetSettings() const {
  SafetyNetSettings net;
  net.minimumVoltage = std::max(0.0, minimumVoltage_ * (1.0 - kSafetyNetVoltageMargin));
  const qint64 remaining = settings_.timeLimitSeconds() - carried_.elapsedMs / 1000 + kSafetyNetTimeMarginSeconds;
  net.timerArmed = settings_.endCondition == EndCondition::Time && remaining <= kLoadOnSecondsMaximum;
  net.loadOnSeconds = net.timerArmed ? static_cast<int>(remaining) : 0;
  return net;
}

void BatteryController::checkSafetyNet() {
  // Only the readings step's own answer tells that every setting has been answered.
  if (poll_.stepIndex() != poll_.batchLength() - 1) return;
  if (safetyAccepted_ == kSafetyNetSettingCount) {
    beginDischarge();
    return;
  }
  message_ = QStringLiteral("The load refused its battery protection (minimum voltage or load-on timer); "
                            "the discharge was not started.");
  finish(BatteryEnd::Refused);
}

void BatteryController::beginDischarge() {
  phase_ = Phase::Running;
  const int mode = LoadModeOf(settings_.mode);
  poll_.Install(DischargeStartBatch(mode, running_[position_].Current, [this] {
    inputOn_ = true;
    meter_.Start(carried_, clock_.monotonicMs());
    stageSinceMs_ = clock_.monotonicMs();
    // The list's steps are timed from the moment the load draws the first one.
    if (running_.size() > 1) stepTimer_.start(StepMilliseconds(running_[position_]));
    if (sampling_) {
      samplingStartMs_ = lastCommitMs_ = clock_.monotonicMs();
      samplingStartWall_ = clock_.now();
      // The tick takes every sample due by the clock, so it may come more often than the period.
      sampleTimer_.start(std::min(settings_.samplePeriodMs, kSampleTickMs));
    }
  }));
  poll_.SendFirstStepNow();
  if (stepChanged) stepChanged(position_);
}

void BatteryController::nextStep() {
  if (phase_ != Phase::Running) return;
  ++position_;
  if (position_ >= running_.size()) {
    if (!settings_.repeat) {
      position_ = static_cast<int>(running_.size()) - 1;  // the last current stays
      stepTimer_.stop();
      return;
    }
    position_ = 0;
  }
  poll_.Install(DischargeNextStepBatch(LoadModeOf(settings_.mode), running_[position_].Current));
  poll_.SendFirstStepNow();
  stepTimer_.start(StepMilliseconds(running_[position_]));
  if (stepChanged) stepChanged(position_);
}

void BatteryController::ReadingStep(const Reading& reading) {
  if (phase_ == Phase::Arming) {
    checkSafetyNet();
    return;
  }
  if (phase_ != Phase::Running || !inputOn_) return;
  const qint64 now = clock_.monotonicMs();
  meter_.Add(reading, now);
  last_ = reading;
  measureResistance(reading, now);
  if (!startVoltage_) startVoltage_ = reading.volts;
  if (changed) changed();
  if (!endReached()) return;
  const BatteryEnd end = settings_.endCondition == EndCondition::SafetyVoltage ? BatteryEnd::MinimumVoltage
                         : settings_.endCondition == EndCondition::Time        ? BatteryEnd::TimeLimit
                                                                               : BatteryEnd::CapacityLimit;
  finish(end);
}

void BatteryController::measureResistance(const Reading& reading, qint64 now) {
  if (resistanceStage_ == ResistanceStage::Off || resistanceStage_ == ResistanceStage::Done) return;
  if (now - stageSinceMs_ < kResistanceSettleMs) return;
  const double full = running_[position_].Current;
  const int mode = LoadModeOf(settings_.mode);
  if (resistanceStage_ == ResistanceStage::AtFullCurrent) {
    atFullCurrent_ = reading;
    resistanceStage_ = ResistanceStage::AtHalfCurrent;
    stageSinceMs_ = now;
    poll_.Install(DischargeNextStepBatch(mode, full / 2));
    poll_.SendFirstStepNow();
    return;
  }
  const double deltaI = atFullCurrent_.amps - reading.amps;
  if (deltaI > 1e-6) resistance_ = (reading.volts - atFullCurrent_.volts) / deltaI;
  resistanceStage_ = ResistanceStage::Done;
  run_.internalResistance = resistance_;
  poll_.Install(DischargeNextStepBatch(mode, full));
  poll_.SendFirstStepNow();
}

bool BatteryController::endReached() const {
  switch (settings_.endCondition) {
    case EndCondition::SafetyVoltage: return minimumVoltage_ >= last_.volts;
    case EndCondition::Time: return meter_.totals().elapsedMs >= settings_.timeLimitSeconds() * 1000;
    case EndCondition::Capacity: return meter_.totals().ampereHours >= settings_.capacityLimitAh;
  }
  return false;
}

void BatteryController::sampleTick() {
  if (phase_ != Phase::Running || !sampling_ || !inputOn_) return;
  // Every period that has passed gets its sample, also those a busy event loop made late.
  const qint64 now = clock_.monotonicMs();
  const qint64 due = (now - samplingStartMs_) / settings_.samplePeriodMs;
  for (; recorded_ < due; ++recorded_) {
    const qint64 offset = (recorded_ + 1) * static_cast<qint64>(settings_.samplePeriodMs);
    records_.Append({samplingStartWall_.addMSecs(offset), Shown(last_.volts, 3), Shown(last_.amps, 3),
                     QString::number(meter_.totals().ampereHours, 'f', 4), meter_.totals().wattHours});
  }
  if (records_.pendingSamples() > 0 && (settings_.samplePeriodMs >= kCommitEveryMs || now - lastCommitMs_ >= kCommitEveryMs)) {
    lastCommitMs_ = now;
    if (!commitRecords()) finish(BatteryEnd::RecordsFailed);
  }
}

bool BatteryController::commitRecords() {
  run_.totals = meter_.totals();
  run_.listPosition = position_;
  run_.startVoltage = startVoltage_;
  QString error;
  if (records_.Commit(run_, error)) return true;
  message_ = error;
  return false;
}

void BatteryController::stopTimers() {
  stepTimer_.stop();
  sampleTimer_.stop();
}

void BatteryController::finish(BatteryEnd end) {
  const bool inputWasOn = phase_ == Phase::Running;
  // The samples due up to the end are taken before the discharge stops.
  if (inputWasOn && sampling_ && end != BatteryEnd::RecordsFailed) {
    sampleTick();
    if (phase_ == Phase::Idle) return;  // the records failed and ended the discharge already
  }
  stopTimers();
  phase_ = Phase::Idle;
  poll_.lockout().release(RunProcedure::BatteryTest);
  if (inputWasOn) {
    poll_.Install(end == BatteryEnd::Closed ? DischargeCloseBatch() : DischargeStopBatch());
    poll_.SendFirstStepNow();
  }
  if (sampling_) {
    run_.totals = meter_.totals();
    run_.listPosition = position_;
    run_.startVoltage = startVoltage_;
    QString error;
    if (!records_.EndRun(run_, EndText(end), error) && message_.isEmpty()) message_ = error;
    records_.Close();
    sampling_ = false;
  }
  lastEnd_ = end;
  if (ended) ended(end);
}

void BatteryController::Stop() {
  if (running()) finish(BatteryEnd::Stopped);
}

void BatteryController::Close() {
  if (running()) finish(BatteryEnd::Closed);
}

}  // namespace veldar
