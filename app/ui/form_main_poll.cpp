// The main window as the poll engine sees it: status bar panels, link lamps, model identification
// and the enabling of the load controls with the link.
#include "app/core/model_alias.h"
#include "app/ui/form_config_sys.h"
#include "app/ui/form_main.h"
#include "app/ui/instrument_widgets.h"
#include "app/ui/main_plots.h"
#include "app/ui/message_box.h"
#include "app/ui/setpoint_knob.h"
#include "link/tavrix/tavrix_ctrl.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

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

void TFormMain::ShowLinkState(bool up) { statusPanels_[2]->setText(language().GetText(up ? kLinkUpText : kLinkDownText)); }

void TFormMain::ShowLinkActivity(bool tx, bool rx) {
  iLedRectangleTX->setActive(tx);
  iLedRectangleRX->setActive(rx);
}

void TFormMain::ShowListRunning(bool on) { iLedRectangleList->setActive(on); }

void TFormMain::IdentifyModel() {
  const QString model = QString::fromStdString(LoadActiveX->GetLoadModel());
  const QString barCode = QString::fromStdString(LoadActiveX->GetLoadBarCode());
  const QString code = ResolveModelCode(model, barCode);
  statusPanels_[0]->setText(language().GetText(kModelPrefixText) + code + QLatin1Char(' ') +
                            language().GetText(kModelSuffixText));
  ApplyModel(code);
  EnableControls(true);
  RefreshModeView();
}

void TFormMain::ApplyModel(const QString& code) {
  const std::optional<TLoadType> found = FindModel(files_.models, code);
  if (!found) {
    // Shown once the answer has been dispatched, so that polling goes on behind the message.
    QMetaObject::invokeMethod(
        this, [this] { ShowMessage(this, language().GetText(kModelMissingText)); }, Qt::QueuedConnection);
    return;
  }
  currentModel_ = *found;
  poll_->setModelLimits(currentModel_);
  displayPrecision_ = found->precision;
  for (const char* name : {"iAnalogOutputStart", "iAnalogOutputEnd", "iAnalogOutputStep"}) {
    auto* field = findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
    field->setDecimals(displayPrecision_);
    field->setMaximum(found->maxVoltage);
  }
  plots_->ApplyModelLimits(found->maxVoltage, found->maxCurrent);
}

void TFormMain::EnableControls(bool online) {
  for (const char* name : {"PanelOperationMode", "TeThemeGroupBoxHotKey", "TeThemeGroupBoxScan",
                           "TeThemeGroupBoxTransition", "sbRunProgram", "sbStepProgram", "sbRunGoNg", "sbStepGoNg",
                           "TeThemeSpeedButton6", "TeThemeSpeedButton7", "sbMaximizeGoNg", "MaximizeGongPanel"})
    findChild<QWidget*>(QString::fromLatin1(name))->setEnabled(online);
  for (ToggleSwitch* toggle : {iSwitchToggleCtrl, iSwitchToggleRun, iSwitchShort, iSwitchToggleLocal,
                               iSwitchToggleRemoteMeasure})
    toggle->setEnabled(online);
  iKnobVoltage->setEnabled(online && !poll_->sequenceRunning());
  if (online && TransientActive()) {
    for (const char* name : {"TeThemeRadioGroupTranMode", "TeThemeGroupBoxScan", "TeThemeGroupBoxHotKey",
                             "TeThemeGroupBoxRunMode"})
      findChild<QWidget*>(QString::fromLatin1(name))->setEnabled(false);
    iKnobVoltage->setEnabled(false);
  }
}

bool TFormMain::GoNgPanelShowing() const { return findChild<QWidget*>(QStringLiteral("PanelGoNg"))->isVisibleTo(this); }

void TFormMain::EndOfCycle() {
  HideSweepProgress();
  if (GoNgPanelShowing()) GoNgEvaluate();
}

void TFormMain::PortTestAnswer() {
  const std::optional<TPortEntry> found = connection_.PortTestAnswer();
  if (found && activeConfigDialog_) activeConfigDialog_->addPortRow(*found);
}

}  // namespace veldar::ui
