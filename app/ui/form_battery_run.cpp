// The battery window during a discharge: Start and Stop, the displays and the plot.
#include "app/battery/battery_grade.h"
#include "app/battery/recorder_owner.h"
#include "app/records/recorder_name.h"
#include "app/ui/battery_report.h"
#include "app/ui/form_battery.h"
#include "app/ui/message_box.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

namespace veldar::ui {

namespace {

// Hours do not wrap at 24 and the milliseconds are truncated: 90061000 ms is 90061 s, giving
// "25:01:01".
QString Clock(qint64 ms) {
  const qint64 s = ms / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600, 2, 10, QLatin1Char('0'))
      .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Returns true only when Continue was the clicked button; the other button, or closing the box any
// other way, gives false.
bool AskToContinue(QWidget* parent, const BatteryRunInfo& run) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Battery"),
                  QStringLiteral("A discharge started %1 was interrupted at %2 Ah after %3.\n"
                                 "Continue it, or close it as ended and start a new one?")
                      .arg(run.started.toString(Qt::ISODate), QString::number(run.totals.ampereHours, 'f', 4),
                           Clock(run.totals.elapsedMs)),
                  QMessageBox::NoButton, parent);
  QPushButton* continueButton = box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
  box.addButton(QStringLiteral("Close as ended"), QMessageBox::RejectRole);
  box.exec();
  return box.clickedButton() == continueButton;
}

}  // namespace

// While a run is going the button stops it. With sampling on, a recorder held by another process
// refuses the start, and an interrupted run is either resumed or closed as ended; resumeChooser_,
// when set, decides in place of the question. The close's error is not shown.
void TFormBattery::tbStartClick() {
  if (battery_.running()) {
    battery_.Stop();
    return;
  }
  const BatterySettings s = settings();
  std::optional<BatteryRunInfo> resume;
  if (s.sampling) {
    const QString path = RecordsFilePath(s.recordsFolder, s.recorderName);
    // Another process writing this recorder keeps its run.
    if (const QString holder = RecorderHolder(path); !holder.isEmpty()) {
      ShowMessage(this, QStringLiteral("The recorder %1 is in use by a discharge of %2.").arg(s.recorderName, holder));
      start_->setChecked(false);
      return;
    }
    if (std::optional<BatteryRunInfo> interrupted = FindInterruptedRun(path)) {
      const bool resumeIt = resumeChooser_ ? resumeChooser_(*interrupted) : AskToContinue(this, *interrupted);
      QString error;
      if (resumeIt) resume = interrupted;
      else CloseInterruptedRun(path, interrupted->run, NotContinuedEnd(*interrupted), error, s.recordsUrl);
    }
  }
  // A resumed run keeps its displays and plotted points; a new run starts from empty ones.
  if (!resume) {
    resetDisplays();
    plot_->graph(0)->data()->clear();
    plot_->graph(1)->data()->clear();
  }
  // The controls are disabled before Start and enabled again for every outcome other than Started.
  setControlsEnabled(false);
  switch (battery_.Start(s, gridSteps(1), resume)) {
    case StartOutcome::Started: {
      fillEmptyCells(QStringLiteral("1"));
      QString error;
      // A failure to keep the computer awake is only logged; the run goes on.
      if (!awake_.Acquire(QStringLiteral("A battery discharge test is running"), error))
        qWarning("The computer may sleep during this discharge (%s); the discharge goes on.", qUtf8Printable(error));
      return;
    }
    case StartOutcome::VoltageError:
      setControlsEnabled(true);
      ShowMessage(this, battery_.message());
      minimumVoltage_->setFocus();
      return;
    case StartOutcome::EmptyList: setControlsEnabled(true); return;
    case StartOutcome::RecordsError:
    case StartOutcome::Busy:
      setControlsEnabled(true);
      ShowMessage(this, battery_.message());
      return;
  }
}

// The start voltage is shown only once known. The grade text changes only when the end condition
// is the safety voltage and GradeBattery returns a grade, so otherwise the previous text stays.
// Resistances are shown in milliohms: 0.0123 Ω gives "12.3".
void TFormBattery::showProgress() {
  const Reading& reading = battery_.lastReading();
  const DischargeTotals& totals = battery_.totals();
  if (battery_.startVoltage()) startVoltage_->setText(QString::asprintf("%3.3f", *battery_.startVoltage()));
  voltage_->setText(QString::asprintf("%3.3f", reading.volts));
  current_->setText(QString::asprintf("%3.3f", reading.amps));
  capacityShown_->setText(QString::asprintf("%3.4f", totals.ampereHours));
  energy_->setText(QString::asprintf("%3.4f", totals.wattHours));
  depleteTime_->setText(Clock(totals.elapsedMs));
  // Only a discharge down to the minimum voltage is graded.
  const bool gradable = settings().endCondition == EndCondition::SafetyVoltage;
  if (const auto grade = GradeBattery(totals.ampereHours, ratedAh_->value(), passPercent_->value()); grade && gradable)
    grade_->setText(QString::asprintf("%.1f %%", grade->healthPercent));
  // The latest measurement of this discharge, else the one a continued discharge had at start.
  if (!battery_.resistanceSeries().isEmpty()) {
    const ResistanceEstimate& estimate = battery_.resistanceSeries().back().estimate;
    resistanceShown_->setText(QString::asprintf("%.1f (%.1f to %.1f)", estimate.ohms * 1000.0, estimate.lowOhms * 1000.0,
                                                estimate.highOhms * 1000.0));
  } else if (battery_.internalResistance())
    resistanceShown_->setText(QString::asprintf("%.1f", *battery_.internalResistance() * 1000.0));
  plotReading(totals.ampereHours, reading);
}

// Appends one row per measurement, in milliohms like showProgress, scrolls to it and makes the
// table visible.
void TFormBattery::showResistance(const ResistanceReading& reading) {
  const int row = resistanceSeries_->rowCount();
  resistanceSeries_->insertRow(row);
  const QString cells[] = {Clock(reading.elapsedMs), QString::asprintf("%3.4f", reading.ampereHours),
                           QString::asprintf("%.1f", reading.estimate.ohms * 1000.0),
                           QString::asprintf("%.1f to %.1f", reading.estimate.lowOhms * 1000.0,
                                             reading.estimate.highOhms * 1000.0)};
  for (int column = 0; column < 4; ++column) resistanceSeries_->setItem(row, column, new QTableWidgetItem(cells[column]));
  resistanceSeries_->scrollToBottom();
  resistanceSeries_->show();
}

// A PASS or FAIL result is shown only for ends that Gradable accepts; any other end with a grade
// shows "-". The message goes to the notice whenever it is non-empty, and a message box is added
// only for the four listed ends.
void TFormBattery::ended(BatteryEnd end) {
  awake_.Release();
  setControlsEnabled(true);
  const auto grade = GradeBattery(battery_.totals().ampereHours, ratedAh_->value(), passPercent_->value());
  if (grade && Gradable(end))
    grade_->setText(QString::asprintf("%.1f %% %s", grade->healthPercent, grade->pass ? "PASS" : "FAIL"));
  else if (grade)
    grade_->setText(QStringLiteral("-"));
  if (!battery_.message().isEmpty()) notice_->setText(battery_.message());
  if (end == BatteryEnd::Refused || end == BatteryEnd::RecordsFailed || end == BatteryEnd::LoadCutOff ||
      end == BatteryEnd::LinkLost)
    ShowMessage(this, battery_.message());
}

}  // namespace veldar::ui
