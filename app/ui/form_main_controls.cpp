// The direct controls of the front panel: mode buttons, setpoint knob, the five switches and the
// Battery button. Each installs a poll batch (or opens its window) and returns; the answers update
// the displays later.
#include "app/battery/battery_records.h"
#include "app/core/load_batches.h"
#include "app/core/program_directory.h"
#include "app/records/recorder_name.h"
#include "app/ui/form_battery.h"
#include "app/ui/form_main.h"
#include "app/ui/instrument_widgets.h"
#include "app/ui/message_box.h"
#include "app/ui/setpoint_knob.h"

#include <qcustomplot.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>

namespace veldar::ui {

namespace {
// Text number of the message shown when an action needs PC control and the Ctrl switch is off.
constexpr int kPanelControlText = 38;
}  // namespace

void TFormMain::connectControls() {
  connect(modeButtons_, &QButtonGroup::idClicked, this, &TFormMain::sbCVMouseUp);
  connect(iKnobVoltage, &SetpointKnob::PositionChange, this, &TFormMain::iKnobVoltagePositionChange);
  connect(iKnobVoltage, &SetpointKnob::PositionChangeFinished, this, &TFormMain::iKnobVoltagePositionChangeFinished);
  connect(iKnobVoltage, &SetpointKnob::MouseDown, this, &TFormMain::iKnobVoltageMouseDown);
  connect(iSwitchToggleCtrl, &QAbstractButton::clicked, this, &TFormMain::iSwitchToggleCtrlMouseUp);
  connect(iSwitchToggleRun, &QAbstractButton::clicked, this, &TFormMain::iSwitchToggleRunMouseUp);
  connect(iSwitchToggleLocal, &QAbstractButton::clicked, this, &TFormMain::iSwitchToggleLocalMouseUp);
  // Remote sensing reacts to toggled rather than clicked, so it also fires when the switch's
  // checked state is changed from code. The other switches react only to user clicks.
  connect(iSwitchToggleRemoteMeasure, &QAbstractButton::toggled, this, &TFormMain::iSwitchToggleRemoteMeasureChange);
  connect(iSwitchShort, &QAbstractButton::clicked, this, &TFormMain::iSwitchShortMouseUp);
}

// The Ctrl switch's checked state is the single gate for PC control. When it is off, the refusal
// message is shown here, so callers only need to return.
bool TFormMain::PcControlCheck() {
  if (iSwitchToggleCtrl->isChecked()) return true;
  ShowMessage(this, language().GetText(kPanelControlText));
  return false;
}

// On a refusal, or a click on the mode already in use, the current mode's button is checked again
// so the group keeps showing the real mode. Otherwise the panel's mode is set first, and then the
// GO/NG step is reset, the mode batch installed and the view switched.
void TFormMain::sbCVMouseUp(int mode) {
  const int shown = poll_->modeIndex();
  if (!PcControlCheck() || mode == shown) {
    modeButtons_->button(shown)->setChecked(true);
    return;
  }
  for (QComboBox* picker : goNgPickers_) picker->hide();
  poll_->panel().setMode(mode);
  goNg_->ResetStepPosition();
  poll_->Install(ModeBatch(mode));
  ShowMode(mode);
}

// Dragging only previews the value on the setup readout; the command is sent when the drag
// finishes.
void TFormMain::iKnobVoltagePositionChange(double position) { iSevenSegmentSetupValue->setValue(position); }

// Ignored without showing a message, because iKnobVoltageMouseDown already showed one when the
// drag began.
void TFormMain::iKnobVoltagePositionChangeFinished(double position) {
  if (!iSwitchToggleCtrl->isChecked()) return;
  poll_->Install(SetpointBatch(poll_->modeIndex(), position));
}

void TFormMain::iKnobVoltageMouseDown() {
  if (!iSwitchToggleCtrl->isChecked()) PcControlCheck();
}

// The identification trigger is cleared before the control check, so a refused click still clears
// it.
void TFormMain::iSwitchToggleRunMouseUp() {
  poll_->clearIdentificationTrigger();
  if (!PcControlCheck()) return;
  poll_->Install(InputBatch(poll_->modeIndex(), iSwitchToggleRun->isChecked()));
}

void TFormMain::iSwitchToggleLocalMouseUp() {
  poll_->clearIdentificationTrigger();
  if (!PcControlCheck()) return;
  poll_->Install(LocalKeyBatch(poll_->modeIndex(), iSwitchToggleLocal->isChecked()));
}

void TFormMain::iSwitchToggleRemoteMeasureChange() {
  poll_->clearIdentificationTrigger();
  if (!PcControlCheck()) return;
  poll_->Install(RemoteSenseBatch(poll_->modeIndex(), iSwitchToggleRemoteMeasure->isChecked()));
}

// Neither Short nor Ctrl passes through PcControlCheck; the poll engine installs both directly.
void TFormMain::iSwitchShortMouseUp() { poll_->InstallShort(iSwitchShort->isChecked()); }

void TFormMain::iSwitchToggleCtrlMouseUp() { poll_->InstallControlMode(iSwitchToggleCtrl->isChecked()); }

// Needs PC control. Repeat and the time unit are read from the parameter block before the modal
// window opens and written back after it closes, whatever exec returns. A port index of 0 gives
// "COM1".
void TFormMain::tbBatteryClick() {
  if (!PcControlCheck()) return;
  battery_->Open();
  TFormBattery window(*battery_, language(), RecordsFolder(ProgramDirectory(), QString::fromLatin1(kBatteryRecordsFolder)), this);
  // "Repeat" and the time unit travel in the parameter block, with the list's durations.
  TParamBlock& block = sequencers_->store().block;
  window.setRepeat(block.BatteryRepeat() != 0);
  window.setTimeUnit(block.BatteryTimeUnit());
  window.setPort(QStringLiteral("COM%1").arg(files_.config.record.portIndex() + 1));
  const TLoadType& model = poll_->panel().model();
  // The battery plot is limited by the CV range maximum and the CC range maximum of the current
  // model.
  window.setPlotLimits(ModeRangeFor(kModeCv, model, files_.config.record).maximum,
                       ModeRangeFor(kModeCc, model, files_.config.record).maximum);
  window.exec();
  block.setBatteryRepeat(window.repeat() ? 1 : 0);
  block.setBatteryTimeUnit(static_cast<std::uint8_t>(window.timeUnit()));
  // Focus goes back to the current plot once the battery window has closed.
  iPlotCurrent->setFocus();
}

}  // namespace veldar::ui
