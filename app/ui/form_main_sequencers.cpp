// The sequencers' hooks, the per-mode refresh, the sweep and the parameter files.
#include "app/ui/form_main_sequencers.h"

#include "app/core/mode_rules.h"
#include "app/core/poll_engine.h"
#include "app/core/program_directory.h"
#include "app/ui/file_chooser.h"
#include "app/ui/instrument_widgets.h"
#include "app/ui/message_box.h"
#include "app/ui/setpoint_knob.h"
#include "app/ui/value_field.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

namespace veldar::ui {

namespace {
// Language text numbers for the pause button's caption when running and when paused.
constexpr int kPauseText = 162;
constexpr int kResumeText = 163;
// How long, in milliseconds, the run panel stays up after a hand step.
constexpr int kHandStepShowMs = 420;
// Same order as `sweepFields_` and the widget names in bindSweep. Index i of either refers to the
// same sweep value.
constexpr ModeField kSweepFields[] = {ModeField::SweepStart, ModeField::SweepStop, ModeField::SweepStep, ModeField::SweepDelay};
const QString kParamFilter = QStringLiteral("Param files (*.[Pp][Aa][Rr])");
}  // namespace

// Each bind step looks its widgets up by object name, so the window must already hold them. The
// hooks are bound first, before any sequencer can call them.
SequencerPages::SequencerPages(QWidget* window, SequencerController& sequencers, PollEngine& poll,
                               const TLoadSource& language, TConfigRecord& record)
    : QObject(window), window_(window), sequencers_(sequencers), poll_(poll), language_(language), record_(record) {
  bindHooks();
  bindSweep();
  bindKeys();
  bindList();
  connect(child<QAbstractButton>("tbOpen"), &QAbstractButton::clicked, this, &SequencerPages::tbOpenClick);
  connect(child<QAbstractButton>("tbSave"), &QAbstractButton::clicked, this, &SequencerPages::tbSaveClick);
}

void SequencerPages::message(const QString& text) const { ShowMessage(window_, text); }

// The language text, a space, then the count. A count of 12 gives the text followed by " 12".
QString SequencerPages::counted(int languageNumber, int count) const {
  return language_.GetText(languageNumber) + QLatin1Char(' ') + QString::number(count);
}

QString SequencerPages::pauseCaption(bool paused) const { return language_.GetText(paused ? kResumeText : kPauseText); }

void SequencerPages::bindHooks() {
  SequencerHooks& hooks = sequencers_.hooks();
  auto* pc = child<ToggleSwitch>("iSwitchToggleCtrl");
  hooks.pcControl = [pc] { return pc->isChecked(); };
  // The list-step refusal text shows as information, and every other refusal as a warning.
  hooks.refused = [this](int number) {
    ShowMessage(window_, language_.GetText(number),
                number == kListStepRefusedText ? QMessageBox::Information : QMessageBox::Warning);
  };
  hooks.valueRefused = [this](const QString& message) { ShowMessage(window_, message, QMessageBox::Warning); };
  auto* knob = child<SetpointKnob>("iKnobVoltage");
  auto* readout = child<SevenSegmentReadout>("iSevenSegmentSetupValue");
  // The value sent goes to both the readout and the knob, so both show the setpoint actually sent.
  hooks.setpointSent = [knob, readout](double value) {
    readout->setValue(value);
    knob->setPosition(value);
  };
  hooks.sweepChanged = [this] { showSweep(); };
  hooks.keysChanged = [this] { showKeys(); };
  hooks.listChanged = [this] { showList(); };
}

// The sequencers get the mode's minimum, the range maximum, and the model's maxVoltage (1000 when
// it is not positive) before the stored parameters are read back.
void SequencerPages::RefreshModeView() {
  const int mode = poll_.modeIndex();
  const TLoadType& model = poll_.panel().model();
  const int decimals = model.precision;
  const ModeRange range = ModeRangeFor(mode, model, record_);
  const double minimum = ModelMinimum(mode, model);
  sequencers_.RefreshModeView(mode, {minimum, range.maximum, model.maxVoltage > 0 ? model.maxVoltage : 1000});
  const TModeParams params = sequencers_.store().block.Mode(mode);

  for (int key = 0; key < kHotKeyCount; ++key) hotKeys_[key]->setText(HotKeyCaption(params.HotKey(key), mode));
  for (int key = 0; key < kTransientPresetCount; ++key) tranKeys_[key]->setText(transientCaption(key));

  // While set, the valueChanged signals that the SetValueField calls raise are not written back to
  // the store. The flag is cleared before the list is rebuilt.
  refreshing_ = true;
  const QByteArray unit = ModeUnit(mode).toUtf8();
  SetValueField(sweepFields_[0], decimals, unit.constData(), minimum, range.maximum, params.field(ModeField::SweepStart));
  SetValueField(sweepFields_[1], decimals, unit.constData(), minimum, range.maximum, params.field(ModeField::SweepStop));
  // At least thousandths, so that the smallest step is never shown (or kept) as 0.
  SetValueField(sweepFields_[2], std::max(decimals, 3), unit.constData(), kSweepStepMinimum,
                model.maxVoltage > 0 ? model.maxVoltage : 1000, params.field(ModeField::SweepStep));
  // The delay field always uses whole numbers, shown with " S".
  SetValueField(sweepFields_[3], 0, " S", kSweepDelayMinimum, kSweepDelayMaximum, params.field(ModeField::SweepDelay));
  refreshing_ = false;
  // The list is rebuilt after the fields, so it reflects the mode just set.
  rebuildList();
}

void SequencerPages::bindSweep() {
  const char* names[] = {"iAnalogOutputStart", "iAnalogOutputEnd", "iAnalogOutputStep", "iAnalogOutputTime"};
  for (int i = 0; i < 4; ++i) {
    sweepFields_[i] = child<QDoubleSpinBox>(names[i]);
    connect(sweepFields_[i], &QDoubleSpinBox::valueChanged, this,
            [this, i](double value) { storeSweepField(kSweepFields[i], value); });
  }
  SweepRunner& sweep = sequencers_.sweep();
  // A hand step passes true, so the panel flashes the point just stepped.
  connect(child<QPushButton>("sbStepOption"), &QPushButton::clicked, this, [this, &sweep] {
    sweep.Step();
    showSweep(true);
  });
  connect(child<QPushButton>("sbRunOption"), &QPushButton::clicked, this, [this, &sweep] {
    sweep.Run();
    showSweep();
  });
  // Stop and Pause only act on the runner. Any change on screen arrives through the sweepChanged
  // hook.
  connect(child<QPushButton>("QuickSetStop"), &QPushButton::clicked, this, [&sweep] { sweep.Stop(); });
  connect(child<QPushButton>("TeThemeButton3"), &QPushButton::clicked, this, [&sweep] { sweep.Pause(); });
}

void SequencerPages::storeSweepField(ModeField field, double value) {
  // Values set during RefreshModeView are not stored back, and user edits go to the current mode's
  // block.
  if (refreshing_) return;
  sequencers_.store().block.setModeField(poll_.modeIndex(), field, value);
}

void SequencerPages::showSweep(bool handStep) {
  const SweepRunner& sweep = sequencers_.sweep();
  auto* panel = child<QWidget>("PanelScan");
  // Run, Stop and Pause follow the runner's timed state: all shown and checked during a timed run,
  // and hidden otherwise.
  child<QPushButton>("sbRunOption")->setChecked(sweep.timed());
  child<QWidget>("QuickSetStop")->setVisible(sweep.timed());
  auto* pause = child<QPushButton>("TeThemeButton3");
  pause->setVisible(sweep.timed());
  pause->setText(pauseCaption(sweep.paused()));
  child<QLabel>("LabelScanAllSteps")->setText(counted(kAllStepsText, sweep.count()));
  child<QLabel>("LabelScanCurrentStep")
      ->setText(counted(kCurrentStepText, sweep.currentStep()));
  if (sweep.timed()) {
    panel->show();
  } else if (handStep && !sweep.completed()) {
    // A hand step shows its point for a moment.
    panel->show();
    // The panel is the timer's context, so the timer goes nowhere if the panel is gone. If a timed
    // run has started within the interval, the panel stays visible.
    QTimer::singleShot(kHandStepShowMs, panel, [panel, &sweep] {
      if (!sweep.timed()) panel->hide();
    });
  } else {
    // Stopped, completed, or a Run refused: nothing is left to show.
    panel->hide();
  }
}

void SequencerPages::LoadAtStart() {
  QString error;
  // Only a Failed result is reported. Any other result that is not Loaded stays silent at start.
  if (sequencers_.LoadParamFile(ProgramFile(QString::fromLatin1(kAllParamFileName)), error) == ParamLoadResult::Failed) {
    // Shown once the window is up.
    QMetaObject::invokeMethod(this, [this, error] { message(error); }, Qt::QueuedConnection);
  }
  // The run-times choice starts as mode 0's stored one; the operator's choice is not stored.
  const int runTimes = sequencers_.store().block.RunTimes(0);
  const char* radio[] = {"RadioRunOnce", "RadioRunRepeat", "RadioRunCustom"};
  // Stored values 0 to 2 pick the matching radio button, and a value of 3 or more picks the first.
  child<QRadioButton>(radio[runTimes < 3 ? runTimes : 0])->setChecked(true);
}

void SequencerPages::SaveAtClose() {
  // With "reload last parameter" off, nothing is saved at close.
  if (!record_.reloadLastParameter()) return;
  // The list grid's edits are committed first so that the file holds them.
  commitList();
  QString error;
  if (!sequencers_.SaveParamFile(ProgramFile(QString::fromLatin1(kAllParamFileName)), error)) message(error);
}

void SequencerPages::tbOpenClick() {
  const QString path = ChooseFile(window_, FileChoice::Open, kParamFilter);
  // An empty path means the user cancelled.
  if (!path.isEmpty()) OpenParameterFile(path);
}

bool SequencerPages::OpenParameterFile(const QString& path) {
  QString error;
  // Any result other than Loaded shows the error and leaves the view as it was. A successful load
  // refreshes every field for the current mode.
  if (sequencers_.LoadParamFile(path, error) != ParamLoadResult::Loaded) {
    message(error);
    return false;
  }
  RefreshModeView();
  return true;
}

void SequencerPages::tbSaveClick() {
  const QString path = ChooseFile(window_, FileChoice::Save, kParamFilter);
  if (path.isEmpty()) return;
  // The grid is committed only after a path is chosen, so cancelling changes nothing.
  commitList();
  QString error;
  if (!sequencers_.SaveParamFile(path, error)) message(error);
}

}  // namespace veldar::ui
