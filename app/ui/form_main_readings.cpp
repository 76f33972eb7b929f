// The live readings and the mode display of the main window's front panel.
#include "app/core/mode_rules.h"
#include "app/ui/form_main.h"
#include "app/ui/instrument_widgets.h"
#include "app/ui/main_plots.h"
#include "app/ui/remote_control.h"
#include "app/ui/setpoint_knob.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QSignalBlocker>
#include <QTableWidget>

namespace veldar::ui {

namespace {
// Language text numbers for the headings of the list table's first and third columns, set in
// ShowMode.
constexpr int kListStepHeading = 158;
constexpr int kListTimeHeading = 52;
}  // namespace

// Keeps the last reading and running highs of volts and amps, which are only ever raised here. It
// then updates the readouts, switches and lamps, and finally hands the reading to the plots, the
// battery view and the remote side, in that order.
void TFormMain::ShowReadings(const LoadReadings& readings) {
  const Reading& reading = readings.reading;
  lastReading_ = reading;
  highestVoltage_ = std::max(highestVoltage_, reading.volts);
  highestCurrent_ = std::max(highestCurrent_, reading.amps);

  const double ohms = ResistanceOf(reading);
  iSevenSegmentVoltage->setValue(reading.volts);
  iSevenSegmentCurrent->setValue(reading.amps);
  iSevenSegmentPower->setValue(reading.watts);
  iSevenSegmentResistance->setValue(ohms);
  // The present value depends on the current mode index, so the same reading can show volts in one
  // mode and amps in another.
  iSevenSegmentPresentValue->setValue(PresentValue(poll_->modeIndex(), reading));

  const LoadLamps& lamps = readings.lamps;
  iSwitchToggleRun->setChecked(lamps.inputOn);
  iSwitchToggleLocal->setChecked(lamps.localKeys);
  iSwitchToggleCtrl->setChecked(lamps.pcControl);
  {
    // Following the load is no change of the user's: nothing is sent for it.
    const QSignalBlocker quiet(iSwitchToggleRemoteMeasure);
    iSwitchToggleRemoteMeasure->setChecked(lamps.remoteSense);
  }
  iSwitchShort->setChecked(readings.shorted);
  // lamps_ and lamps.lit are indexed by the same Lamp order.
  for (int lamp = 0; lamp < kLampCount; ++lamp) lamps_[lamp]->setActive(lamps.lit[lamp]);

  // A configured CV maximum of 0 means no maximum is set: no voltage is left out then.
  const double cvMaximum = files_.config.record.step(kModeCv, StepKind::Maximum);
  // With a maximum of 0 every voltage counts as in range. With a maximum of 60, a reading of 61.2
  // V is passed to the plots flagged as out of range.
  const bool voltageInRange = cvMaximum <= 0 || reading.volts <= cvMaximum;
  plots_->AppendReading(reading.volts, !voltageInRange, reading.amps, ohms, reading.watts);
  battery_->ReadingStep(readings);
  remote_->ReadingsArrived(readings);
}

void TFormMain::ShowSetpoint(double value) {
  iSevenSegmentSetupValue->setValue(value);
  iKnobVoltage->setPosition(value);
}

// Mode numbers that are not valid modes are ignored. Otherwise the button whose group id equals
// the mode is checked.
void TFormMain::ShowMode(int mode) {
  if (!IsMode(mode)) return;
  RefreshModeView();
  modeButtons_->button(mode)->setChecked(true);

  // The knob settings come from the mode, the configuration record and the knob's current minimum.
  const KnobSettings knob = poll_->panel().knob(mode, files_.config.record, iKnobVoltage->minimumValue());
  iSevenSegmentPresentValue->setUnit(knob.unit);
  iSevenSegmentSetupValue->setUnit(knob.unit);
  TeThemeStringGridList->horizontalHeaderItem(0)->setText(language().GetText(kListStepHeading));
  TeThemeStringGridList->horizontalHeaderItem(2)->setText(language().GetText(kListTimeHeading));

  iSevenSegmentPresentValue->setDecimals(knob.decimals);
  iSevenSegmentSetupValue->setDecimals(knob.decimals);
  iKnobVoltage->setUnit(knob.unit);
  iKnobVoltage->setDecimals(knob.decimals);
  iKnobVoltage->setValueRange(knob.minimum, knob.maximum);
  iKnobVoltage->setSteps(knob.arrowStep, knob.pageStep, knob.wheelStep);
  // The position is applied after the new range and steps, and the setup readout is given the same
  // value.
  iKnobVoltage->setPosition(knob.position);
  iSevenSegmentSetupValue->setValue(knob.position);
}

}  // namespace veldar::ui
