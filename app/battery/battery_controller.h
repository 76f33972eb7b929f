// The battery discharge test's controller: the discharge through the current list, the charge and
// energy integrated from the readings, the end conditions, the load's own protection set before
// the input goes on, and the sampled records. The battery window binds to it; loadctl runs battery
// tests through it without a window.
#pragma once

#include "app/battery/battery_batches.h"
#include "app/battery/battery_records.h"
#include "app/battery/internal_resistance.h"
#include "app/battery/battery_settings.h"
#include "app/battery/discharge_meter.h"
#include "app/battery/discharge_step.h"
#include "app/battery/load_cut_off.h"
#include "app/battery/recorder_owner.h"
#include "app/battery/resistance_schedule.h"
#include "app/battery/safety_net.h"
#include "app/core/mode_rules.h"
#include "app/core/poll_engine.h"

#include <QTimer>
#include <QVector>

#include <functional>
#include <optional>

namespace veldar {

class PollEngine;

// Busy: another procedure holds the run lock-out (its name in message()).
enum class StartOutcome { Started, EmptyList, VoltageError, RecordsError, Busy };

inline constexpr char kVoltageErrorText[] = "Setting Voltage Error!";

class BatteryController {
 public:
  explicit BatteryController(PollEngine& poll, BatteryClock clock = BatteryClock::System());

  // The battery button, once the load is under PC control: the test is made ready for its window
  // (its first curve cleared, Start released).
  void Open();
  // Whether a discharge runs (or its protection settings are on their way to the load).
  bool running() const { return phase_ != Phase::Idle; }
  // Every readings answer: while a discharge runs the charge and the end conditions move on; idle,
  // the battery's present voltage is kept for the check of the minimum voltage at Start.
  void ReadingStep(const LoadReadings& readings);

  // The discharge list, durations in the window's time unit. Closing the window during a test
  // leaves it so too, so the list and the unit selector always agree. A discharge in progress
  // keeps its list: false.
  const QVector<DischargeStep>& steps() const { return steps_; }
  bool setSteps(const QVector<DischargeStep>& steps);

  // Starts a discharge of `steps` (durations in `settings.unit`), or continues `resume`, an
  // interrupted run of the same records file on the same port in the same mode. A sampled
  // discharge owns its records file until it ends; one owned by another process is refused. The message of a refusal is in message(); a
  // minimum voltage that is no plain positive number, or is not below the battery's present
  // voltage, is refused with "Setting Voltage Error!" and the reason.
  StartOutcome Start(const BatterySettings& settings, const QVector<DischargeStep>& steps,
                     std::optional<BatteryRunInfo> resume = {});
  // Start pressed again: input off, records closed. While the link is lost the run ends as "link
  // lost" (it can be continued), as when the window closes then.
  void Stop();
  // Ends the discharge for a reason its host saw (a refused request), recorded with `message`.
  void End(BatteryEnd end, const QString& message);
  // The load's protection is being set and read back; the input is not on yet.
  bool arming() const { return phase_ == Phase::Arming; }
  // The load stopped answering; its input-off request is repeated until it answers.
  bool waitingForLink() const { return phase_ == Phase::LinkLost; }
  // The window closes: a running discharge gets the close batch; the list keeps the window's unit.
  void Close();

  // When the load stops answering during a discharge, the input-off request is repeated until it
  // answers, for this long at most; the run is then recorded as "link lost" and can be continued.
  static constexpr int kLinkLostRetryMs = 60000;

  const DischargeTotals& totals() const { return meter_.totals(); }
  const Reading& lastReading() const { return last_; }
  std::optional<double> startVoltage() const { return startVoltage_; }
  int listPosition() const { return position_; }
  double setpoint() const;  // the setpoint of the step in force
  // Why a start was refused or how the discharge ended, when more than its end condition
  // ("the load cut off at 11.37 V: battery minimum reached").
  const QString& message() const { return message_; }
  std::optional<BatteryEnd> lastEnd() const { return lastEnd_; }
  int recordedSamples() const { return recorded_; }
  // ΔV/ΔI of the current step at start, in ohms, once measured; with its spread when measured by
  // this discharge.
  std::optional<double> internalResistance() const { return resistance_; }
  std::optional<ResistanceEstimate> resistanceEstimate() const { return estimate_; }
  // Every measurement of this discharge, the one at start and those every N minutes, in order.
  const QVector<ResistanceReading>& resistanceSeries() const { return series_; }

  std::function<void()> changed;            // after every reading taken into the discharge
  std::function<void(int row)> stepChanged;  // a new list step is in force
  std::function<void(BatteryEnd)> ended;     // the discharge is over (or was refused)
  std::function<void(const QString&)> notice;  // something the user should know while it runs
  std::function<void(const ResistanceReading&)> resistanceMeasured;  // a measurement is complete

 private:
  // LinkLost: the load stopped answering during the discharge; the input-off request waits for it.
  enum class Phase { Idle, Arming, Running, LinkLost };

  void beginDischarge();
  void checkSafetyNet();
  void nextStep();
  void sampleTick();
  void measureResistance(const Reading& reading, qint64 now);
  void resistanceDue(const Reading& reading, qint64 now);
  void startResistance(qint64 now, bool atStart);
  void resistanceTaken(const std::optional<ResistanceEstimate>& estimate);
  qint64 resistanceMeasurementMs() const;
  void sendSetpoint(double value);
  void setpointTaken() { unconfirmedSetpoint_.reset(); }
  bool commitRecords();
  void finish(BatteryEnd end);
  void stopTimers();
  void watchLink();
  bool endedWithoutLink();  // Stop or Close while the link is lost: recorded as lost, resumable
  void linkLost();
  void installInputOffAfterLoss();
  QString recordedEnd(BatteryEnd end) const;
  std::optional<BatteryEnd> endReached() const;
  std::optional<double> disarm() const;
  QString armedText() const;  // what the load guards itself, for the messages

  PollEngine& poll_;
  BatteryClock clock_;
  QVector<DischargeStep> steps_;     // in the window's unit
  QVector<DischargeStep> running_;   // the discharge's list, in seconds
  BatterySettings settings_;
  double minimumVoltage_ = 0;
  Phase phase_ = Phase::Idle;
  int position_ = 0;
  DischargeMeter meter_;
  DischargeTotals carried_;
  bool inputOn_ = false;
  // A setpoint sent and not accepted yet: when its batch's readings come back first, the load
  // refused it.
  std::optional<double> unconfirmedSetpoint_;
  qint64 inputOnSinceMs_ = 0;
  qint64 lastReadingMs_ = 0;
  ArmedProtection armed_;  // what the load guards itself, as read back from it
  SafetyNetPlan plan_;         // what the load is told to guard
  SafetyNetAnswers answers_;   // what it answered
  bool netInstalled_ = false;  // its protection was sent and is taken off at the end
  Reading last_;
  std::optional<double> present_;  // the battery's voltage in the last reading, running or not
  std::optional<double> startVoltage_;
  QString message_;
  std::optional<BatteryEnd> lastEnd_;
  QTimer stepTimer_;    // BatterySettingTimer
  QTimer sampleTimer_;  // BatteryRecordTimer
  QTimer linkWatch_;    // the link to the load, while a discharge runs
  qint64 lostSinceMs_ = 0;
  bool linkWasDown_ = false;
  BatteryRecordsWriter records_;
  RecorderOwner owner_;  // held from Start to the end of a sampled discharge
  BatteryRunInfo run_;
  bool sampling_ = false;
  qint64 samplingStartMs_ = 0;
  QDateTime samplingStartWall_;
  qint64 lastCommitMs_ = 0;
  int recorded_ = 0;
  // The resistance measurement: readings at the list's current, then at half of it.
  enum class ResistanceStage { Idle, AtFullCurrent, AtHalfCurrent };
  ResistanceStage resistanceStage_ = ResistanceStage::Idle;
  bool measuringAtStart_ = false;  // the measurement under way is the one at start
  qint64 stageSinceMs_ = 0;
  QVector<Reading> atFullCurrent_, atHalfCurrent_;
  std::optional<double> resistance_;
  std::optional<ResistanceEstimate> estimate_;
  QVector<ResistanceReading> series_;
  qint64 nextResistanceDueMs_ = 0;  // discharge time of the next measurement every N minutes
  double readingIntervalMs_ = 0;    // how far apart the readings come, lately
  // The voltage at the previous due measurement (or the first reading), for how fast it falls.
  qint64 fallFromMs_ = -1;
  double fallFromVolts_ = 0;
};

}  // namespace veldar
