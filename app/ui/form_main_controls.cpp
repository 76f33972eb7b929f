// The direct controls of the front panel: mode buttons, setpoint knob, the five switches and the
// Battery button. Each installs a poll batch (or opens its window) and returns; the answers update
// the displays later.
#include "app/ui/form_main.h"
#include "app/ui/instrument_widgets.h"
#include "app/ui/message_box.h"
#include "app/ui/setpoint_knob.h"
#include "link/tavrix/tavrix_ctrl.h"

#include <qcustomplot.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QTimer>

namespace veldar::ui {

namespace {
constexpr int kPanelControlText = 38;
// The floating pickers of the two GO/NG grids.
constexpr const char* kGoNgPickers[] = {"TeThemeComboBox1", "TeThemeComboBox2", "TeThemeComboBox3",
                                        "TeThemeComboBox4", "TeThemeComboBox5", "TeThemeComboBox6"};
}  // namespace

void TFormMain::connectControls() {
  connect(modeButtons_, &QButtonGroup::idClicked, this, &TFormMain::sbCVMouseUp);
  connect(iKnobVoltage, &SetpointKnob::PositionChange, this, &TFormMain::iKnobVoltagePositionChange);
  connect(iKnobVoltage, &SetpointKnob::PositionChangeFinished, this, &TFormMain::iKnobVoltagePositionChangeFinished);
  connect(iKnobVoltage, &SetpointKnob::MouseDown, this, &TFormMain::iKnobVoltageMouseDown);
  connect(iSwitchToggleCtrl, &QAbstractButton::clicked, this, &TFormMain::iSwitchToggleCtrlMouseUp);
  connect(iSwitchToggleRun, &QAbstractButton::clicked, this, &TFormMain::iSwitchToggleRunMouseUp);
  connect(iSwitchToggleLocal, &QAbstractButton::clicked, this, &TFormMain::iSwitchToggleLocalMouseUp);
  connect(iSwitchToggleRemoteMeasure, &QAbstractButton::toggled, this, &TFormMain::iSwitchToggleRemoteMeasureChange);
  connect(iSwitchShort, &QAbstractButton::clicked, this, &TFormMain::iSwitchShortMouseUp);
}

bool TFormMain::PcControlCheck() {
  if (iSwitchToggleCtrl->isChecked()) return true;
  ShowMessage(this, language().GetText(kPanelControlText));
  return false;
}

void TFormMain::sbCVMouseUp(int mode) {
  if (!PcControlCheck() || mode == shownMode_) {
    modeButtons_->button(shownMode_)->setChecked(true);
    return;
  }
  for (const char* name : kGoNgPickers) findChild<QComboBox*>(QString::fromLatin1(name))->hide();
  poll_->setModeIndex(mode);
  ResetGoNgStepPosition();
  poll_->Install(poll_->SettingBatch({poll_->OperationModeStep()}));
  ShowMode(mode);
}

void TFormMain::iKnobVoltagePositionChange(double position) { iSevenSegmentSetupValue->setValue(position); }

void TFormMain::iKnobVoltagePositionChangeFinished(double position) {
  if (!iSwitchToggleCtrl->isChecked()) return;
  const std::int16_t mode = static_cast<std::int16_t>(poll_->modeIndex());
  poll_->Install(poll_->SettingBatch({[mode, position](tavrix::CTavrixCtrl& link, std::int16_t i) {
    link.SetLoadOperationModeValue(i, mode, position);
  }}));
}

void TFormMain::iKnobVoltageMouseDown() {
  if (!iSwitchToggleCtrl->isChecked()) PcControlCheck();
}

void TFormMain::installSwitchBatch(const StepWriter& first) {
  poll_->Install(poll_->SettingBatch({first, poll_->OperationModeStep()}));
}

void TFormMain::iSwitchToggleRunMouseUp() {
  poll_->clearIdentificationTrigger();
  if (!PcControlCheck()) return;
  const std::int16_t on = iSwitchToggleRun->isChecked() ? 1 : 0;
  installSwitchBatch([on](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadInputState(i, on); });
}

void TFormMain::iSwitchToggleLocalMouseUp() {
  poll_->clearIdentificationTrigger();
  if (!PcControlCheck()) return;
  const std::int16_t on = iSwitchToggleLocal->isChecked() ? 1 : 0;
  installSwitchBatch([on](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadLocalKey(i, on); });
}

void TFormMain::iSwitchToggleRemoteMeasureChange() {
  poll_->clearIdentificationTrigger();
  if (!PcControlCheck()) return;
  const std::int16_t on = iSwitchToggleRemoteMeasure->isChecked() ? 1 : 0;
  installSwitchBatch([on](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadRemoteMeasure(i, on); });
}

void TFormMain::iSwitchShortMouseUp() {
  poll_->clearIdentificationTrigger();
  const std::int16_t shorted = iSwitchShort->isChecked() ? 1 : 0;
  installSwitchBatch([shorted](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadRunMode(i, shorted); });
}

void TFormMain::iSwitchToggleCtrlMouseUp() {
  poll_->clearIdentificationTrigger();
  const std::int16_t pc = iSwitchToggleCtrl->isChecked() ? 1 : 0;
  poll_->Install({[pc](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadControlMode(i, pc); }});
  Timer1->start();
}

void TFormMain::tbBatteryClick() {
  if (!PcControlCheck()) return;
  ShowBatteryWindow();
  iPlotCurrent->setFocus();
}

}  // namespace veldar::ui
