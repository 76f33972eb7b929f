// The live readings and the mode display of the main window's front panel.
#include "app/core/mode_rules.h"
#include "app/ui/form_main.h"
#include "app/ui/instrument_widgets.h"
#include "app/ui/main_plots.h"
#include "app/ui/setpoint_knob.h"
#include "link/tavrix/tavrix_ctrl.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QTableWidget>

namespace veldar::ui {

namespace {
constexpr int kListStepHeading = 158;
constexpr int kListTimeHeading = 52;
}  // namespace

void TFormMain::ShowReadings() {
  const Reading reading{LoadActiveX->GetLoadVoltage(), LoadActiveX->GetLoadCurrent(), LoadActiveX->GetLoadPower()};
  const auto operation = static_cast<std::uint8_t>(LoadActiveX->GetLoadOperation());
  const auto query = static_cast<std::uint16_t>(LoadActiveX->GetLoadQuery());
  highestVoltage_ = std::max(highestVoltage_, reading.volts);
  highestCurrent_ = std::max(highestCurrent_, reading.amps);

  const double ohms = ResistanceOf(reading);
  iSevenSegmentVoltage->setValue(reading.volts);
  iSevenSegmentCurrent->setValue(reading.amps);
  iSevenSegmentPower->setValue(reading.watts);
  iSevenSegmentResistance->setValue(ohms);
  iSevenSegmentPresentValue->setValue(PresentValue(poll_->modeIndex(), reading));

  const LoadLamps lamps = DecodeLoadLamps(operation, query);
  iSwitchToggleRun->setChecked(lamps.inputOn);
  iSwitchToggleLocal->setChecked(lamps.localKeys);
  iSwitchToggleCtrl->setChecked(lamps.pcControl);
  for (int lamp = 0; lamp < kLampCount; ++lamp) lamps_[lamp]->setActive(lamps.lit[lamp]);

  // A configured CV maximum of 0 means no maximum is set: no voltage is left out then.
  const double cvMaximum = files_.config.record.step(kModeCv, StepKind::Maximum);
  const bool voltageInRange = cvMaximum <= 0 || reading.volts <= cvMaximum;
  plots_->AppendReading(reading.volts, !voltageInRange, reading.amps, ohms, reading.watts);
  BatteryReadingStep();
}

void TFormMain::ShowSetpoint(double value) { iSevenSegmentSetupValue->setValue(value); }

void TFormMain::ShowMode(int mode) {
  if (!IsMode(mode)) return;
  RefreshModeView();
  shownMode_ = mode;
  modeButtons_->button(mode)->setChecked(true);

  const QString unit = ModeUnit(mode);
  iKnobVoltage->setUnit(unit);
  iSevenSegmentPresentValue->setUnit(unit);
  iSevenSegmentSetupValue->setUnit(unit);
  auto* list = findChild<QTableWidget*>(QStringLiteral("TeThemeStringGridList"));
  list->horizontalHeaderItem(0)->setText(language().GetText(kListStepHeading));
  list->horizontalHeaderItem(2)->setText(language().GetText(kListTimeHeading));

  const int decimals = ModeDecimals(mode, displayPrecision_);
  iSevenSegmentPresentValue->setDecimals(decimals);
  iSevenSegmentSetupValue->setDecimals(decimals);
  TConfigRecord& record = files_.config.record;
  const ModeRange range = ModeRangeFor(mode, currentModel_, record);
  iKnobVoltage->setDecimals(decimals);
  iKnobVoltage->setValueRange(range.minimum.value_or(iKnobVoltage->minimumValue()), range.maximum);
  iKnobVoltage->setSteps(record.step(mode, StepKind::KeyArrow), record.step(mode, StepKind::KeyPage),
                         record.step(mode, StepKind::MouseWheel));
}

}  // namespace veldar::ui
