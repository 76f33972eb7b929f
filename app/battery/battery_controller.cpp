/*
 * Runs a battery discharge on the load through the poll engine. Start checks the settings, claims
 * the records file and the run lock-out, then sends either the protection batch (Arming) or the
 * start batch (Running). ReadingStep receives every readings answer: it confirms the protection,
 * detects refused setpoints and load cut-offs, feeds the meter, drives the resistance measurement
 * and checks the end conditions. Three timers step through the list, take timed samples and watch
 * the link; a lost link leads to LinkLost, where an input-off batch is retried for up to a minute.
 * Every end passes through finish, which sends the stop or close batch, closes the records and
 * releases the lock-out.
 */
#include "app/battery/battery_controller.h"

#include "app/battery/load_cut_off.h"
#include "app/battery/minimum_voltage.h"
#include "app/battery/safety_net.h"
#include "app/core/poll_engine.h"
#include "app/core/text_helpers.h"
#include "app/records/recorder_name.h"

#include <algorithm>
#include <cmath>

namespace veldar {

namespace {

// Records are committed at least this often while sampling faster.
constexpr qint64 kCommitEveryMs = 200;
// Upper bound on the sample timer's interval; sampleTick catches up on every due period, so a
// shorter tick only makes samples less late.
constexpr int kSampleTickMs = 20;
// Each current of the resistance measurement is held this long before its reading counts.
constexpr qint64 kResistanceSettleMs = 500;
constexpr int kLinkWatchMs = 250;

// A run is continued only by a discharge of the same load in the same mode.
bool SameDischarge(const BatteryRunInfo& run, const BatterySettings& settings, QString& error) {
  // The port comes from the run's stored settings text; an empty one appears as "another port" in
  // the error.
  const QString port = SettingsValue(run.settings, QStringLiteral("Port"));
  if (port == settings.port && run.mode == ModeName(settings.mode)) return true;
  error = QStringLiteral("the interrupted discharge ran on %1 in %2; it is not continued on %3 in %4")
              .arg(port.isEmpty() ? QStringLiteral("another port") : port, run.mode,
                   settings.port.isEmpty() ? QStringLiteral("another port") : settings.port, ModeName(settings.mode));
  return false;
}

int StepMilliseconds(const DischargeStep& step) {
  // running_ durations are in seconds; rounding and the clamp give at least 1 ms, e.g. 0.0004 s
  // rounds to 0 and becomes 1, while 2.5 s gives 2500.
  return static_cast<int>(std::clamp(std::lround(step.Duration * 1000.0), 1L, 2147483647L));
}

double Shown(double value, int decimals) {
  // E.g. 11.37462 with 3 decimals gives 11.375.
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

}  // namespace

BatteryController::BatteryController(PollEngine& poll, BatteryClock clock) : poll_(poll), clock_(std::move(clock)) {
  stepTimer_.setTimerType(Qt::PreciseTimer);
  sampleTimer_.setTimerType(Qt::PreciseTimer);
  // Each timer is its own context object, so its connection goes with it.
  QObject::connect(&stepTimer_, &QTimer::timeout, &stepTimer_, [this] { nextStep(); });
  QObject::connect(&sampleTimer_, &QTimer::timeout, &sampleTimer_, [this] { sampleTick(); });
  QObject::connect(&linkWatch_, &QTimer::timeout, &linkWatch_, [this] { watchLink(); });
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
  // A second Start while running changes nothing and reports Started.
  if (running()) return StartOutcome::Started;
  if (poll_.lockout().locked()) {
    message_ = poll_.lockout().refusal();
    return StartOutcome::Busy;
  }
  // The minimum voltage ends a voltage discharge and is the load's own cut-off under every end;
  // given with another end without the load's protection, it still ends the discharge.
  std::optional<double> minimum;
  // The voltage check comes before the empty-list check, so a bad minimum is reported even when
  // there are no steps.
  if (settings.endCondition == EndCondition::SafetyVoltage || settings.safetyNet ||
      !settings.minimumVoltageText.trimmed().isEmpty()) {
    // A resumed run passes nullopt and so skips the comparison with the present voltage; a new run
    // needs a minimum below it.
    const MinimumVoltage checked = CheckMinimumVoltage(settings.minimumVoltageText, resume ? std::nullopt : present_);
    if (!checked.volts) {
      message_ = QString::fromLatin1(kVoltageErrorText) + QLatin1Char(' ') + checked.problem;
      return StartOutcome::VoltageError;
    }
    minimum = checked.volts;
  }
  if (steps.isEmpty()) return StartOutcome::EmptyList;
  settings_ = settings;
  // At least 1 ms keeps the division in sampleTick defined.
  settings_.samplePeriodMs = std::max(1, settings.samplePeriodMs);
  // The window and loadctl check the interval as typed; anything else here is no interval.
  if (!(settings_.resistanceEveryMinutes >= kResistanceEveryMinimumMinutes)) settings_.resistanceEveryMinutes = 0;
  minimumVoltage_ = minimum.value_or(0);
  steps_ = steps;
  running_ = StepsInSeconds(steps, settings.unit);

  carried_ = resume ? resume->totals : DischargeTotals{};
  if (settings_.safetyNet) plan_ = PlanSafetyNet(settings_, minimumVoltage_, running_, carried_, present_);
  sampling_ = settings.sampling;
  run_ = resume.value_or(BatteryRunInfo{});
  if (sampling_) {
    QString error;
    const QString path = RecordsFilePath(settings.recordsFolder, settings.recorderName);
    // The checks run in order and stop at the first failure, which sets `error`; the owner is
    // released on any of them.
    if (!CheckRecorderName(settings.recorderName, error) || !owner_.Acquire(path, settings.port, error) ||
        !(resume ? SameDischarge(*resume, settings, error) : true) || !records_.Open(path, error, settings.recordsUrl)) {
      owner_.Release();
      message_ = QStringLiteral("Recorder %1: %2").arg(settings.recorderName, error);
      return StartOutcome::RecordsError;
    }
    // A resumed run keeps its start time, mode and settings from the records; only a new run fills
    // them in.
    if (!resume) {
      run_.started = clock_.now();
      run_.mode = ModeName(settings.mode);
      run_.endCondition = EndConditionName(settings.endCondition);
      run_.settings = SettingsText(settings_);
      if (settings_.safetyNet) run_.settings += SafetyNetText(plan_);
    }
    if (!records_.BeginRun(run_, clock_.now(), error)) {
      records_.Close();
      owner_.Release();
      message_ = error;
      return StartOutcome::RecordsError;
    }
  }
  // running_ is not empty here, so the upper bound is valid; e.g. a stored position of 7 with
  // three steps resumes at step 2.
  position_ = resume ? std::clamp(resume->listPosition, 0, static_cast<int>(running_.size()) - 1) : 0;
  startVoltage_ = resume ? resume->startVoltage : std::nullopt;
  // beginDischarge restarts the meter from the same totals once the input actually goes on.
  meter_.Start(carried_, clock_.monotonicMs());
  inputOn_ = false;
  lastEnd_.reset();
  last_ = {};
  recorded_ = 0;
  // A carried resistance also keeps the start measurement from being repeated.
  resistance_ = resume ? resume->internalResistance : std::nullopt;
  estimate_.reset();
  series_.clear();
  resistanceStage_ = ResistanceStage::Idle;
  readingIntervalMs_ = 0;
  // The next periodic measurement is due by elapsed discharge time, counted on from the carried
  // totals.
  nextResistanceDueMs_ = settings_.resistanceEveryMinutes > 0
                             ? NextResistanceDueMs(carried_.elapsedMs, settings_.resistanceEveryMinutes)
                             : 0;

  if ((settings_.measureResistance || settings_.resistanceEveryMinutes > 0) &&
      settings_.mode != DischargeMode::ConstantCurrent && notice)
    notice(QStringLiteral("the internal resistance is measured at constant current only: not in this discharge"));
  // The lock-out is taken only after every check has passed; finish releases it.
  poll_.lockout().take(RunProcedure::BatteryTest);
  armed_ = {};
  netInstalled_ = false;
  linkWatch_.start(kLinkWatchMs);
  if (settings_.safetyNet) {
    if (!plan_.timerNote.isEmpty() && notice) notice(plan_.timerNote);
    phase_ = Phase::Arming;
    netInstalled_ = true;
    poll_.Install(SafetyNetBatch(plan_.settings, answers_));
    poll_.SendFirstStepNow();
  } else {
    beginDischarge();
  }
  return StartOutcome::Started;
}

void BatteryController::checkSafetyNet() {
  // Only the readings step's own answer tells that every setting has been answered.
  if (poll_.stepIndex() != poll_.batchLength() - 1) return;
  // An empty problem lets the discharge begin; armed_ then records what the load guards, including
  // the timer only when it was armed.
  const QString problem = SafetyNetProblem(plan_.settings, answers_);
  if (problem.isEmpty()) {
    armed_.minimumVolts = plan_.settings.minimumVoltage;
    if (plan_.settings.timerArmed) armed_.timerSeconds = plan_.settings.loadOnSeconds;
    beginDischarge();
    return;
  }
  message_ = QStringLiteral("The load's own protection could not be set: %1. The discharge was not started; "
                            "it can run without that protection only when the protection is switched off.")
                 .arg(problem);
  // netInstalled_ is still set, so finish sends a stop batch that restores the earlier minimum
  // when it was read.
  finish(BatteryEnd::Refused);
}

QString BatteryController::armedText() const {
  return armed_.timerSeconds ? QStringLiteral("its own battery minimum or load-on timer")
                             : QStringLiteral("its own battery minimum");
}

std::optional<double> BatteryController::disarm() const {
  // The timer off and the battery minimum as it was before, once the load has told it.
  return netInstalled_ ? answers_.previousMinimum : std::nullopt;
}

void BatteryController::beginDischarge() {
  phase_ = Phase::Running;
  const int mode = LoadModeOf(settings_.mode);
  // The setpoint is marked unconfirmed before the batch goes out, so a readings answer that
  // arrives before acceptance counts as a refusal.
  unconfirmedSetpoint_ = running_[position_].Current;
  poll_.Install(DischargeStartBatch(mode, running_[position_].Current, [this] { setpointTaken(); }, [this] {
    inputOn_ = true;
    // Time counts from input on: the meter restarts here so arming and request round trips add
    // nothing, and the first reading interval is measured from this moment.
    inputOnSinceMs_ = lastReadingMs_ = clock_.monotonicMs();
    meter_.Start(carried_, clock_.monotonicMs());
    // -1 lets the first reading set the reference for the voltage fall.
    fallFromMs_ = -1;
    // The resistance at start (not again when a discharge is continued) before anything else.
    if (settings_.measureResistance && settings_.mode == DischargeMode::ConstantCurrent && !resistance_ &&
        resistanceStage_ == ResistanceStage::Idle)
      startResistance(clock_.monotonicMs(), true);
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

void BatteryController::watchLink() {
  // Only a link lost after input on leads to the retry phase; in Running before input on, this
  // method does nothing.
  if (phase_ == Phase::Running && inputOn_ && !poll_.linkUp()) {
    linkLost();
    return;
  }
  // Nothing is drawing yet, so the run ends at once; finish still sends a stop batch when the
  // protection was sent.
  if (phase_ == Phase::Arming && !poll_.linkUp()) {
    message_ = QStringLiteral("the load stopped answering before its input went on");
    finish(BatteryEnd::LinkLost);
    return;
  }
  if (phase_ != Phase::LinkLost) return;
  if (clock_.monotonicMs() - lostSinceMs_ >= kLinkLostRetryMs) {
    message_ = QStringLiteral("the load could not be reached for %1 s: its input may still be on%2")
                   .arg(kLinkLostRetryMs / 1000)
                   .arg(armed_.minimumVolts ? QStringLiteral(" until %1 stops it").arg(armedText())
                                            : QStringLiteral(", and the load guards nothing itself"));
    finish(BatteryEnd::LinkLost);
    return;
  }
  // Back after a reconnection that may have replaced the batch: the input-off request again.
  if (!poll_.linkUp()) {
    // Only a down-then-up change reinstalls the batch, not every tick with the link up.
    linkWasDown_ = true;
  } else if (linkWasDown_) {
    linkWasDown_ = false;
    installInputOffAfterLoss();
  }
}

void BatteryController::installInputOffAfterLoss() {
  // The end is taken after the answer has been dispatched: the batch must not change under it.
  poll_.Install(DischargeStopBatch(disarm(), [this] {
    // Queued on linkWatch_ so finish, which installs another batch, runs after the engine is done
    // with this answer; by then the timeout, Stop or Close may have ended the run, hence the phase
    // check.
    QMetaObject::invokeMethod(&linkWatch_, [this] {
      if (phase_ != Phase::LinkLost) return;
      message_ = QStringLiteral("the link to the load was lost; it answered again and its input was switched off");
      finish(BatteryEnd::LinkLost);
    }, Qt::QueuedConnection);
  }));
  poll_.SendFirstStepNow();
}

void BatteryController::linkLost() {
  // The samples up to the last reading are kept; none are made up for the time without readings.
  if (sampling_) {
    sampleTick();
    // A commit failure inside sampleTick may already have ended the run.
    if (phase_ == Phase::Idle) return;
    commitRecords();
  }
  // linkWatch_ keeps running, since it drives the retry and the timeout.
  stepTimer_.stop();
  sampleTimer_.stop();
  resistanceStage_ = ResistanceStage::Idle;  // a measurement under way is lost with the link
  phase_ = Phase::LinkLost;
  lostSinceMs_ = clock_.monotonicMs();
  linkWasDown_ = true;
  message_ = QStringLiteral("the link to the load was lost at %1 Ah; trying to reach it for %2 s to switch its input "
                            "off%3")
                 .arg(QString::number(meter_.totals().ampereHours, 'f', 4))
                 .arg(kLinkLostRetryMs / 1000)
                 .arg(armed_.minimumVolts ? QStringLiteral(" (meanwhile %1 stops it)").arg(armedText())
                                          : QStringLiteral(" (the load guards nothing itself meanwhile)"));
  if (notice) notice(message_);
  installInputOffAfterLoss();
}

void BatteryController::nextStep() {
  if (phase_ != Phase::Running) return;
  ++position_;
  // E.g. with three steps, leaving step 2 wraps to 0 when repeating; otherwise step 2 stays in
  // force and the timer stops.
  if (position_ >= running_.size()) {
    if (!settings_.repeat) {
      position_ = static_cast<int>(running_.size()) - 1;  // the last current stays
      stepTimer_.stop();
      return;
    }
    position_ = 0;
  }
  // The new setpoint replaces the currents the measurement relies on, so the measurement is
  // dropped.
  if (resistanceStage_ != ResistanceStage::Idle) {
    resistanceStage_ = ResistanceStage::Idle;
    if (notice) notice(QStringLiteral("the internal resistance measurement was cut short by the list's next step"));
  }
  sendSetpoint(running_[position_].Current);
  stepTimer_.start(StepMilliseconds(running_[position_]));
  if (stepChanged) stepChanged(position_);
}

void BatteryController::ReadingStep(const LoadReadings& readings) {
  const Reading& reading = readings.reading;
  present_ = reading.volts;
  if (phase_ == Phase::Arming) {
    checkSafetyNet();
    return;
  }
  if (phase_ == Phase::Running && unconfirmedSetpoint_ && poll_.stepIndex() == poll_.batchLength() - 1) {
    message_ = QStringLiteral("the load refused the setpoint %1 %2").arg(FormatDecimal(*unconfirmedSetpoint_), SetpointUnit(settings_.mode));
    finish(BatteryEnd::Refused);
    return;
  }
  // Before input on has been accepted, readings only update present_.
  if (phase_ != Phase::Running || !inputOn_) return;
  const qint64 now = clock_.monotonicMs();
  // The previous reading's voltage once a reading has been taken into the discharge; for the first
  // one, this reading's own.
  const double voltsBefore = startVoltage_ ? last_.volts : reading.volts;
  const qint64 unwatched = now - lastReadingMs_;
  if (const std::optional<QString> why =
          LoadCutOffReason(readings, voltsBefore, unwatched, now - inputOnSinceMs_, armed_)) {
    // The reading that shows the cut-off is still counted, so the totals include it.
    meter_.Add(reading, now);
    last_ = reading;
    message_ = QStringLiteral("the load cut off at %1 V: %2").arg(FormatDecimal(Shown(voltsBefore, 3)), *why);
    if (changed) changed();
    finish(BatteryEnd::LoadCutOff);
    return;
  }
  meter_.Add(reading, now);
  last_ = reading;
  const double interval = static_cast<double>(now - lastReadingMs_);
  // Running average that weights the newest gap by 0.2: a 100 ms average and a 150 ms gap give 110
  // ms; the first gap is taken as it is.
  readingIntervalMs_ = readingIntervalMs_ > 0 ? 0.8 * readingIntervalMs_ + 0.2 * interval : interval;
  lastReadingMs_ = now;
  if (fallFromMs_ < 0) {
    fallFromMs_ = now;
    fallFromVolts_ = reading.volts;
  }
  measureResistance(reading, now);
  // The first reading after input on sets the start voltage, unless a resumed run brought one.
  if (!startVoltage_) startVoltage_ = reading.volts;
  if (changed) changed();
  if (const std::optional<BatteryEnd> end = endReached()) finish(*end);
}

void BatteryController::measureResistance(const Reading& reading, qint64 now) {
  if (resistanceStage_ == ResistanceStage::Idle) {
    resistanceDue(reading, now);
    return;
  }
  if (now - stageSinceMs_ < kResistanceSettleMs) return;
  // The step's setpoint is the full current; half of it is sent for the second stage, then the
  // full value again before the estimate.
  const double full = running_[position_].Current;
  if (resistanceStage_ == ResistanceStage::AtFullCurrent) {
    atFullCurrent_.push_back(reading);
    if (atFullCurrent_.size() < kResistanceReadings) return;
    resistanceStage_ = ResistanceStage::AtHalfCurrent;
    stageSinceMs_ = now;
    sendSetpoint(full / 2);
    return;
  }
  atHalfCurrent_.push_back(reading);
  if (atHalfCurrent_.size() < kResistanceReadings) return;
  resistanceStage_ = ResistanceStage::Idle;
  sendSetpoint(full);
  resistanceTaken(EstimateResistance(atFullCurrent_, atHalfCurrent_));
}

void BatteryController::resistanceTaken(const std::optional<ResistanceEstimate>& estimate) {
  // Only the start measurement becomes the run's internal resistance and spread; periodic ones go
  // only to the series.
  if (measuringAtStart_) {
    estimate_ = estimate;
    if (estimate_) resistance_ = estimate_->ohms;
    run_.internalResistance = resistance_;
    if (estimate_) run_.resistanceSpread = {estimate_->lowOhms, estimate_->highOhms};
  }
  if (!estimate) {
    if (notice) notice(QStringLiteral("the internal resistance could not be measured: the current did not change"));
    return;
  }
  const ResistanceReading taken{clock_.now(), meter_.totals().elapsedMs, meter_.totals().ampereHours, *estimate};
  series_.push_back(taken);
  if (sampling_) records_.AppendResistance(taken);
  if (resistanceMeasured) resistanceMeasured(taken);
}

void BatteryController::resistanceDue(const Reading& reading, qint64 now) {
  const DischargeTotals& totals = meter_.totals();
  if (settings_.resistanceEveryMinutes <= 0 || settings_.mode != DischargeMode::ConstantCurrent ||
      totals.elapsedMs < nextResistanceDueMs_)
    return;
  // The due time moves on even when this measurement is then left out; it is not retried before
  // the next interval.
  nextResistanceDueMs_ = NextResistanceDueMs(totals.elapsedMs, settings_.resistanceEveryMinutes);
  const qint64 since = now - fallFromMs_;
  // Volts per ms since the reference, never negative: 12.0 V to 11.9 V over 60000 ms is about
  // 1.67e-6; a rise counts as 0.
  const double fallPerMs = since > 0 ? std::max(0.0, (fallFromVolts_ - reading.volts) / static_cast<double>(since)) : 0.0;
  fallFromMs_ = now;
  fallFromVolts_ = reading.volts;
  const DischargeOutlook outlook{totals.elapsedMs, totals.ampereHours, reading.amps, reading.volts, fallPerMs,
                                 minimumVoltage_, stepTimer_.isActive() ? stepTimer_.remainingTime() : -1};
  if (const std::optional<QString> why = ResistanceLeftOut(settings_, outlook, resistanceMeasurementMs())) {
    if (notice)
      notice(QStringLiteral("the internal resistance is not measured at %1 min: %2")
                 .arg(QString::number(static_cast<double>(totals.elapsedMs) / 60000.0, 'f', 1), *why));
    return;
  }
  startResistance(now, false);
}

void BatteryController::startResistance(qint64 now, bool atStart) {
  measuringAtStart_ = atStart;
  resistanceStage_ = ResistanceStage::AtFullCurrent;
  stageSinceMs_ = now;
  atFullCurrent_.clear();
  atHalfCurrent_.clear();
}

qint64 BatteryController::resistanceMeasurementMs() const {
  // Each level settles, then takes its readings; one reading more for the way back.
  return 2 * (kResistanceSettleMs + static_cast<qint64>(kResistanceReadings * readingIntervalMs_)) +
         static_cast<qint64>(readingIntervalMs_);
}

void BatteryController::sendSetpoint(double value) {
  unconfirmedSetpoint_ = value;
  // Replaces whatever batch was installed; its readings step then repeats as the cycle.
  poll_.Install(DischargeNextStepBatch(LoadModeOf(settings_.mode), value, [this] { setpointTaken(); }));
  poll_.SendFirstStepNow();
}

std::optional<BatteryEnd> BatteryController::endReached() const {
  // The minimum ends every kind of discharge, and 0 means none; an equal reading also ends it,
  // e.g. 10.5 V against 10.5 V.
  if (minimumVoltage_ > 0 && minimumVoltage_ >= last_.volts) return BatteryEnd::MinimumVoltage;
  switch (settings_.endCondition) {
    // This end has only the minimum check above.
    case EndCondition::SafetyVoltage: break;
    case EndCondition::Time:
      if (meter_.totals().elapsedMs >= settings_.timeLimitSeconds() * 1000) return BatteryEnd::TimeLimit;
      break;
    case EndCondition::Capacity:
      if (meter_.totals().ampereHours >= settings_.capacityLimitAh) return BatteryEnd::CapacityLimit;
      break;
  }
  return std::nullopt;
}

void BatteryController::sampleTick() {
  if (phase_ != Phase::Running || !sampling_ || !inputOn_) return;
  // Every period that has passed gets its sample, also those a busy event loop made late.
  const qint64 now = clock_.monotonicMs();
  // E.g. a 100 ms period and 350 ms since sampling began give 3; each missing sample is written
  // with the latest reading at its own offset.
  const qint64 due = (now - samplingStartMs_) / settings_.samplePeriodMs;
  for (; recorded_ < due; ++recorded_) {
    const qint64 offset = (recorded_ + 1) * static_cast<qint64>(settings_.samplePeriodMs);
    records_.Append({samplingStartWall_.addMSecs(offset), Shown(last_.volts, 3), Shown(last_.amps, 3),
                     QString::number(meter_.totals().ampereHours, 'f', 4), meter_.totals().wattHours});
  }
  // At periods of 200 ms or more, each tick with pending samples commits; faster periods commit at
  // most every 200 ms.
  if (records_.pendingSamples() > 0 && (settings_.samplePeriodMs >= kCommitEveryMs || now - lastCommitMs_ >= kCommitEveryMs)) {
    lastCommitMs_ = now;
    if (!commitRecords()) finish(BatteryEnd::RecordsFailed);
  }
}

bool BatteryController::commitRecords() {
  // The run info is updated before each commit, so the stored totals and position are where a
  // resumed run continues.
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
  linkWatch_.stop();
}

void BatteryController::finish(BatteryEnd end) {
  // Read before phase_ changes; LinkLost counts because the input may still be on.
  const bool inputWasOn = phase_ == Phase::Running || phase_ == Phase::LinkLost;
  // The samples due up to the end are taken before the discharge stops.
  if (phase_ == Phase::Running && sampling_ && end != BatteryEnd::RecordsFailed) {
    sampleTick();
    if (phase_ == Phase::Idle) return;  // the records failed and ended the discharge already
  }
  stopTimers();
  phase_ = Phase::Idle;
  poll_.lockout().release(RunProcedure::BatteryTest);
  if (inputWasOn || netInstalled_) {
    // disarm() is read before netInstalled_ is cleared below.
    poll_.Install(end == BatteryEnd::Closed ? DischargeCloseBatch(disarm()) : DischargeStopBatch(disarm()));
    poll_.SendFirstStepNow();
  }
  netInstalled_ = false;
  if (sampling_) {
    run_.totals = meter_.totals();
    run_.listPosition = position_;
    run_.startVoltage = startVoltage_;
    QString error;
    // An earlier message explaining the end is kept in preference to the records error.
    if (!records_.EndRun(run_, recordedEnd(end), error) && message_.isEmpty()) message_ = error;
    records_.Close();
    owner_.Release();
    sampling_ = false;
  }
  // phase_ is already Idle, so running() is false in the ended handler.
  lastEnd_ = end;
  if (ended) ended(end);
}

QString BatteryController::recordedEnd(BatteryEnd end) const {
  // An end the load or the link decided is recorded with what was seen.
  return (end == BatteryEnd::LoadCutOff || end == BatteryEnd::Refused) && !message_.isEmpty() ? message_
                                                                                                : EndText(end);
}

void BatteryController::End(BatteryEnd end, const QString& message) {
  // A run in LinkLost also ends here with the given end, not through endedWithoutLink.
  if (!running()) return;
  message_ = message;
  finish(end);
}

void BatteryController::Stop() {
  if (running() && !endedWithoutLink()) finish(BatteryEnd::Stopped);
}

void BatteryController::Close() {
  if (running() && !endedWithoutLink()) finish(BatteryEnd::Closed);
}

bool BatteryController::endedWithoutLink() {
  // Nobody knows whether the input went off nor what was drawn since the link was lost: the run
  // stays one to be continued.
  if (phase_ != Phase::LinkLost) return false;
  message_ = QStringLiteral("ended while the load could not be reached: its input may still be on%1")
                 .arg(armed_.minimumVolts ? QStringLiteral(" until %1 stops it").arg(armedText())
                                          : QStringLiteral(", and the load guards nothing itself"));
  finish(BatteryEnd::LinkLost);
  return true;
}

}  // namespace veldar
