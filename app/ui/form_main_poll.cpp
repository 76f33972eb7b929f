// The main window as the poll engine sees it: status bar panels, link lamps, model identification
// and the enabling of the load controls with the link.
#include "app/ui/form_config_sys.h"
#include "app/ui/form_main.h"
#include "app/ui/instrument_widgets.h"
#include "app/ui/main_plots.h"
#include "app/ui/message_box.h"
#include "app/ui/run_lockout_widgets.h"
#include "app/ui/setpoint_knob.h"
#include "link/protocol/frame_codec.h"

#include <QDoubleSpinBox>
#include <QLabel>

namespace veldar::ui {

namespace {
constexpr int kLinkUpText = 55;
constexpr int kLinkDownText = 56;
constexpr int kModelMissingText = 39;
constexpr int kModelPrefixText = 160;
constexpr int kModelSuffixText = 222;
}  // namespace

void TFormMain::ShowLoadStatus(int languageNumber) {
  statusPanels_[1]->setText(languageNumber == 0 ? QString() : language().GetText(languageNumber));
}

namespace {

// What loads in parallel disagree on, by the reply that showed it.
QString DisagreementText(int replyCode) {
  const char* what = "read-back";
  if (replyCode == loadlink::code::ReadMode) what = "mode";
  else if (replyCode == loadlink::code::ReadInputs) what = "state";
  else if (replyCode >= loadlink::code::ReadCcCurrent && replyCode <= loadlink::code::ReadCrResistance)
    what = "setpoint";
  else if (replyCode >= loadlink::code::ReadMaxVoltage && replyCode <= loadlink::code::ReadMaxPower)
    what = "maximum";
  return QStringLiteral("Loads differ: %1").arg(QLatin1String(what));
}

}  // namespace

void TFormMain::ShowLoadAgreement() {
  tavrix::CTavrixCtrl& control = LoadActiveX->control();
  const std::int16_t replyCode = control.GetLoadIsHaveNewData();
  if (replyCode != 0 && control.GetLoadReadBackMismatch(replyCode) != 0) {
    disagreementShown_ = DisagreementText(replyCode);
    statusPanels_[1]->setText(disagreementShown_);
    return;
  }
  if (control.GetLoadReadBackMismatch(0) != 0) return;
  // The loads agree again: the panel is cleared, unless a load status has been shown on it since.
  if (!disagreementShown_.isEmpty() && statusPanels_[1]->text() == disagreementShown_) statusPanels_[1]->clear();
  disagreementShown_.clear();
}

void TFormMain::ShowLinkState(bool up) {
  statusPanels_[2]->setText(language().GetText(up ? kLinkUpText : kLinkDownText));
  if (!up) goNg_->LinkDown();
}

void TFormMain::ShowLinkActivity(bool tx, bool rx) {
  iLedRectangleTX->setActive(tx);
  iLedRectangleRX->setActive(rx);
}

void TFormMain::ShowListRunning(bool on) { iLedRectangleList->setActive(on); }

void TFormMain::ShowModel(const QString& code, bool inTable) {
  statusPanels_[0]->setText(language().GetText(kModelPrefixText) + code + QLatin1Char(' ') +
                            language().GetText(kModelSuffixText));
  if (!inTable) {
    // Shown once the answer has been dispatched, so that polling goes on behind the message.
    QMetaObject::invokeMethod(
        this, [this] { ShowMessage(this, language().GetText(kModelMissingText)); }, Qt::QueuedConnection);
    return;
  }
  ApplyModel(currentModel());
}

void TFormMain::ApplyModel(const TLoadType& model) {
  for (QDoubleSpinBox* field : {iAnalogOutputStart, iAnalogOutputEnd, iAnalogOutputStep}) {
    field->setDecimals(model.precision);
    field->setMaximum(model.maxVoltage);
  }
  plots_->ApplyModelLimits(model.maxVoltage, model.maxCurrent);
}

void TFormMain::EnableControls(bool online) {
  controlsOnline_ = online;
  applyControlState();
}

// What the run lock-out disabled and no longer locks comes back first; the link and a transient
// then have their say, and a procedure's lock-out the last word.
void TFormMain::applyControlState() {
  runLockWidgets_->releaseFreed();
  for (QWidget* control : loadControls_) control->setEnabled(controlsOnline_);
  iKnobVoltage->setEnabled(controlsOnline_ && !poll_->sequenceRunning());
  if (controlsOnline_ && TransientActive()) {
    for (QWidget* control : lockedDuringTransient_) control->setEnabled(false);
    iKnobVoltage->setEnabled(false);
  }
  runLockWidgets_->holdLocked();
}

bool TFormMain::GoNgPanelShowing() const { return PanelGoNg->isVisibleTo(this); }

void TFormMain::PortTestAnswer() {
  const std::optional<TPortEntry> found = connection_.PortTestAnswer();
  if (found && activeConfigDialog_) activeConfigDialog_->addPortRow(*found);
}

}  // namespace veldar::ui
