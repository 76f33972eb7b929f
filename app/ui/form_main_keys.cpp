// The hot keys and transient keys of the QuickSet page, their SetValue dialogs and the trigger.
#include "app/core/mode_rules.h"
#include "app/core/poll_engine.h"
#include "app/sequencers/transient_limits.h"
#include "app/ui/form_fast_key.h"
#include "app/ui/form_main_sequencers.h"
#include "app/ui/form_tran_key.h"
#include "app/ui/instrument_widgets.h"
#include "app/ui/value_field.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace veldar::ui {

namespace {
// The mode's quantity name in the hot key dialog: CC, CV, CW, CR.
constexpr int kQuantityText[kModeCount] = {87, 86, 129, 123};
// Locked while a transient runs.
constexpr const char* kTransientLocked[] = {"PanelOperationMode",        "iKnobVoltage",         "TeThemeGroupBoxScan",
                                            "TeThemeRadioGroupTranMode", "TeThemeGroupBoxHotKey", "TeThemeGroupBoxRunMode"};
// The position in this array is cast to TriggerMode, so the order must follow that enum.
constexpr const char* kTriggerModes[] = {"RadioTranContinuous", "RadioTranPulse", "RadioTranToggle"};
}  // namespace

// The lambdas capture keys by reference, so the HotKeys object owned by sequencers_ must outlive
// these connections. Each click changes the key state and then calls showKeys to redraw every key.
void SequencerPages::bindKeys() {
  HotKeys& keys = sequencers_.keys();
  auto* hotMenu = child<QMenu>("PopupMenuFastKey");
  for (int key = 0; key < kHotKeyCount; ++key) {
    // Buttons are looked up as tbFastKey1 to tbFastKeyN; the Latin-1 buffer is a temporary that
    // lives only for the call.
    hotKeys_[key] = child<QPushButton>(QStringLiteral("tbFastKey%1").arg(key + 1).toLatin1().constData());
    hotKeys_[key]->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(hotKeys_[key], &QPushButton::clicked, this, [this, &keys, key] {
      keys.HotKeyClick(key);
      showKeys();
    });
    // A right-click records which key was hit in lastHotKey_, which editHotKey later reads, and
    // then opens the menu at the click point.
    connect(hotKeys_[key], &QWidget::customContextMenuRequested, this, [this, key, hotMenu](const QPoint& at) {
      lastHotKey_ = key;
      hotMenu->popup(hotKeys_[key]->mapToGlobal(at));
    });
  }
  // Only the menu's first action is connected; it opens the SetValue dialog for the recorded key.
  connect(hotMenu->actions().front(), &QAction::triggered, this, &SequencerPages::editHotKey);

  auto* tranMenu = child<QMenu>("PopupMenuTranKey");
  for (int key = 0; key < kTransientPresetCount; ++key) {
    tranKeys_[key] = child<QPushButton>(QStringLiteral("sbTran%1").arg(key + 1).toLatin1().constData());
    tranKeys_[key]->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tranKeys_[key], &QPushButton::clicked, this, [this, &keys, key] {
      keys.TransientClick(key);
      showKeys();
    });
    // A right-click on the transient that is running ends it instead of opening the menu. The key
    // is recorded in either case so that editTransient knows which preset to edit.
    connect(tranKeys_[key], &QWidget::customContextMenuRequested, this, [this, &keys, key, tranMenu](const QPoint& at) {
      keys.setLastTransientKey(key);
      if (keys.activeTransient() == key) {
        keys.EndTransient();
      } else {
        tranMenu->popup(tranKeys_[key]->mapToGlobal(at));
      }
    });
  }
  connect(tranMenu->actions().front(), &QAction::triggered, this, &SequencerPages::editTransient);

  for (int mode = 0; mode < 3; ++mode) {
    auto* radio = child<QRadioButton>(kTriggerModes[mode]);
    // toggled fires for the radio losing its check as well as for the one gaining it; only the
    // newly checked one sets the trigger mode.
    connect(radio, &QRadioButton::toggled, this, [this, &keys, mode](bool on) {
      if (!on) return;
      keys.setTriggerMode(static_cast<TriggerMode>(mode));
      showKeys();
    });
    // A click on the selector is a command of its own: it checks PC control.
    connect(radio, &QRadioButton::clicked, this, [this] {
      poll_.clearIdentificationTrigger();
      if (!sequencers_.hooks().underPcControl()) sequencers_.hooks().refuse(kPanelControlText);
    });
  }
  connect(child<QPushButton>("sbTrigger"), &QPushButton::clicked, this, [&keys] { keys.TriggerClick(); });
}

// A negative activeTransient means no transient is running. While one runs, only its key stays
// visible, every widget in kTransientLocked is disabled and the transient LED is lit.
void SequencerPages::showKeys() {
  const HotKeys& keys = sequencers_.keys();
  for (int key = 0; key < kHotKeyCount; ++key) hotKeys_[key]->setChecked(keys.pressedHotKey() == key);
  const int active = keys.activeTransient();
  for (int key = 0; key < kTransientPresetCount; ++key) {
    tranKeys_[key]->setChecked(active == key);
    tranKeys_[key]->setVisible(active < 0 || active == key);
  }
  for (const char* name : kTransientLocked) child<QWidget>(name)->setEnabled(active < 0);
  child<LedRectangle>("iLedRectangleTran")->setActive(active >= 0);
  auto* trigger = child<QPushButton>("sbTrigger");
  // The trigger is unchecked whenever its visibility is about to change, so it never reappears
  // still pressed.
  if (trigger->isVisible() != keys.triggerVisible()) trigger->setChecked(false);
  trigger->setVisible(keys.triggerVisible());
}

// Builds the caption from the stored preset of the current mode, using the model's precision.
QString SequencerPages::transientCaption(int key) const {
  const int mode = poll_.modeIndex();
  return TransientCaption(sequencers_.store().block.Mode(mode).Tran(key), poll_.panel().model().precision, mode);
}

// Works on a copy of the current mode's parameters and writes the whole copy back with setMode
// only when the dialog is accepted; a cancel leaves the store untouched. The field is bounded by
// the model minimum and the mode's range maximum.
void SequencerPages::editHotKey() {
  const int mode = poll_.modeIndex();
  const TLoadType& model = poll_.panel().model();
  TFormFastKey dialog(language_, window_);
  dialog.StaticText7->setText(language_.GetText(kQuantityText[mode]));
  TModeParams params = sequencers_.store().block.Mode(mode);
  SetValueField(dialog.iAnalogOutputValue, model.precision, ModeUnit(mode).toUtf8().constData(), ModelMinimum(mode, model),
                ModeRangeFor(mode, model, record_).maximum, params.HotKey(lastHotKey_));
  if (dialog.exec() != QDialog::Accepted) return;
  const double value = dialog.iAnalogOutputValue->value();
  params.setHotKey(lastHotKey_, value);
  sequencers_.store().block.setMode(mode, params);
  hotKeys_[lastHotKey_]->setText(HotKeyDialogCaption(value, model.precision, mode));
}

void SequencerPages::editTransient() {
  const int mode = poll_.modeIndex();
  const int key = sequencers_.keys().lastTransientKey();
  const TLoadType& model = poll_.panel().model();
  const QByteArray unit = ModeUnit(mode).toUtf8();
  const double minimum = ModelMinimum(mode, model);
  const double maximum = ModeRangeFor(mode, model, record_).maximum;
  TModeParams params = sequencers_.store().block.Mode(mode);
  const TransientPreset preset = params.Tran(key);
  TFormTranKey dialog(language_, window_);
  SetValueField(dialog.iAnalogOutputStart, model.precision, unit.constData(), minimum, maximum, preset.LevelA);
  SetValueField(dialog.iAnalogOutputEnd, model.precision, unit.constData(), minimum, maximum, preset.LevelB);
  const double widthMinimum = TransientWidthMinimum(mode);
  // Widths are entered in seconds with four decimals, from the mode's minimum width up to
  // kTransientWidthMaximum.
  SetValueField(dialog.iAnalogOutputDelayStart, 4, " S", widthMinimum, kTransientWidthMaximum, preset.WidthA);
  SetValueField(dialog.iAnalogOutputDelayEnd, 4, " S", widthMinimum, kTransientWidthMaximum, preset.WidthB);
  if (dialog.exec() != QDialog::Accepted) return;
  // The four entered values pass through ClampToWire before storing, and the key's caption is
  // rebuilt from the stored preset, so it shows the clamped values.
  params.setTran(key, ClampToWire(mode, {dialog.iAnalogOutputStart->value(), dialog.iAnalogOutputEnd->value(),
                                         dialog.iAnalogOutputDelayStart->value(), dialog.iAnalogOutputDelayEnd->value()}));
  sequencers_.store().block.setMode(mode, params);
  tranKeys_[key]->setText(transientCaption(key));
}

}  // namespace veldar::ui
