// The upper half of the main window: the tool group and the load's front panel.
#include "app/ui/form_main.h"
#include "app/ui/instrument_widgets.h"
#include "app/ui/setpoint_knob.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace veldar::ui {

namespace {

// Each entry describes one indicator: its object name, the caption and hint text handed to
// LedRectangle, and the colour it is given.
struct IndicatorEntry {
  const char* name;
  const char* caption;
  const char* hint;
  QColor lit;
};

// The four indicator colours, given as RGB values.
const QColor kGreen(0x3d, 0xdc, 0x84), kAmber(0xff, 0xb0, 0x00), kRed(0xff, 0x55, 0x55), kBlue(0x4d, 0xa3, 0xff);

// The entries' order sets their grid places, six to a row. Indices 0 to 5 fill row 0, 6 to 11 row
// 1 and 12 to 16 row 2; CC, at index 8, lands in row 1, column 2.
const IndicatorEntry kIndicators[] = {
    {"iLedRectangleSense", "Sense", "Indicates that the electronic load is in Remote sensing state", kBlue},
    {"iLedRectangleTrigger", "Trigger", "Indicates that the electronic load is waiting an initiate and trigger to occur", kAmber},
    {"iLedRectangleRV", "RV", "Voltage verse", kRed},
    {"iLedRectangleOV", "OV", "Over voltage", kRed},
    {"iLedRectangleOC", "OC", "Over current", kRed},
    {"iLedRectangleOP", "OP", "Over power", kRed},
    {"iLedRectangleOT", "OT", "Over temperature", kRed},
    {"iLedRectangleSV", "SV", "Remote sensing", kBlue},
    {"iLedRectangleCC", "CC", "Constant current mode", kGreen},
    {"iLedRectangleCV", "CV", "Constant voltage mode", kGreen},
    {"iLedRectangleCW", "CW", "Constant Power mode", kGreen},
    {"iLedRectangleCR", "CR", "Constant resistance mode", kGreen},
    {"iLedRectangleUnreg", "Unreg", "The input is unregulated", kAmber},
    {"iLedRectangleList", "List", "List mode is initiated or running", kBlue},
    {"iLedRectangleTran", "Tran", "The input channel is enabled for transient operation", kBlue},
    {"iLedRectangleTX", "TX", "Sending data state", kAmber},
    {"iLedRectangleRX", "RX", "receiving data state", kGreen},
};

// The buttons show text only and share a minimum width of 84 so the captions line up evenly.
QToolButton* toolButton(const char* name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setMinimumWidth(84);
  return button;
}

}  // namespace

// Builds a fixed top toolbar. Here tbConfig, tbBattery, tbHelp, its two menu actions and
// tbMultiRidaZuza are connected to handlers; tbSave and tbOpen are added without a connection.
void TFormMain::buildToolGroup() {
  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("ToolGroup"));
  bar->setMovable(false);
  addToolBar(Qt::TopToolBarArea, bar);
  auto* config = toolButton("tbConfig", bar);
  connect(config, &QToolButton::clicked, this, &TFormMain::tbConfigClick);
  bar->addWidget(config);
  bar->addWidget(toolButton("tbSave", bar));
  bar->addWidget(toolButton("tbOpen", bar));
  auto* battery = toolButton("tbBattery", bar);
  connect(battery, &QToolButton::clicked, this, &TFormMain::tbBatteryClick);
  bar->addWidget(battery);
  auto* help = toolButton("tbHelp", bar);
  auto* helpMenu = new QMenu(help);
  helpMenu->setObjectName(QStringLiteral("PopupMenuHelp"));
  auto* context = helpMenu->addAction(QString());
  context->setObjectName(QStringLiteral("MenuItemContext"));
  connect(context, &QAction::triggered, this, &TFormMain::MenuContextClick);
  auto* about = helpMenu->addAction(QString());
  about->setObjectName(QStringLiteral("MenuItemAbout"));
  connect(about, &QAction::triggered, this, &TFormMain::MenuAboutClick);
  help->setMenu(helpMenu);
  // With MenuButtonPopup, a click on the button's main part emits clicked and runs MenuAboutClick,
  // while its arrow opens the menu with the context and about items.
  help->setPopupMode(QToolButton::MenuButtonPopup);
  connect(help, &QToolButton::clicked, this, &TFormMain::MenuAboutClick);
  bar->addWidget(help);
  // The spacer expands, pushing the last tool button to the right end of the bar.
  auto* spacer = new QWidget(bar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  bar->addWidget(spacer);
  auto* multi = toolButton("tbMultiRidaZuza", bar);
  connect(multi, &QToolButton::clicked, this, &TFormMain::tbMultiRidaZuzaClick);
  bar->addWidget(multi);
}

// Lays out three columns with stretch 5:2:3: the readings group with its mode buttons, the
// setpoint knob with its hint, and the control group with switches and lamps.
void TFormMain::buildFrontPanel(QWidget* host) {
  auto* row = new QHBoxLayout(host);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);

  // Readings, present value and setpoint, and the mode buttons.
  auto* runMode = new QGroupBox(host);
  runMode->setObjectName(QStringLiteral("TeThemeGroupBoxRunMode"));
  auto* readings = new QGridLayout(runMode);
  readings->setSpacing(8);
  iSevenSegmentVoltage = new SevenSegmentReadout(QStringLiteral("iSevenSegmentVoltage"), QStringLiteral("V"), 8, 3, runMode);
  iSevenSegmentCurrent = new SevenSegmentReadout(QStringLiteral("iSevenSegmentCurrent"), QStringLiteral("A"), 8, 4, runMode);
  iSevenSegmentResistance =
      new SevenSegmentReadout(QStringLiteral("iSevenSegmentResistance"), QStringLiteral("Oh"), 8, 3, runMode);
  iSevenSegmentPower = new SevenSegmentReadout(QStringLiteral("iSevenSegmentPower"), QStringLiteral("W"), 8, 3, runMode);
  // The four readings fill a 2-by-2 grid: voltage and current in row 0, resistance and power in
  // row 1. Present and setup values take row 2, and the mode buttons span row 3.
  readings->addWidget(iSevenSegmentVoltage, 0, 0);
  readings->addWidget(iSevenSegmentCurrent, 0, 1);
  readings->addWidget(iSevenSegmentResistance, 1, 0);
  readings->addWidget(iSevenSegmentPower, 1, 1);
  auto* present = new SevenSegmentReadout(QStringLiteral("iSevenSegmentPresentValue"), QStringLiteral("A"), 8, 4, runMode);
  auto* setup = new SevenSegmentReadout(QStringLiteral("iSevenSegmentSetupValue"), QStringLiteral("A"), 8, 4, runMode);
  present->setProperty("accent", true);
  setup->setProperty("accent", true);
  iSevenSegmentPresentValue = present;
  iSevenSegmentSetupValue = setup;
  readings->addWidget(present, 2, 0);
  readings->addWidget(setup, 2, 1);
  auto* modes = new QWidget(runMode);
  modes->setObjectName(QStringLiteral("PanelOperationMode"));
  auto* modeRow = new QHBoxLayout(modes);
  modeRow->setContentsMargins(0, 0, 0, 0);
  auto* modeGroup = new QButtonGroup(modes);
  modeButtons_ = modeGroup;
  // Screen order CC, CV, CR, CW; each button carries its mode index.
  const struct {
    const char* name;
    const char* caption;
    int mode;
  } modeButtons[] = {{"sbCC", "CC Mode", 0}, {"sbCV", "CV Mode", 1}, {"sbCR", "CR  Mode", 3}, {"sbCW", "CW Mode", 2}};
  for (const auto& entry : modeButtons) {
    auto* button = new QPushButton(QString::fromLatin1(entry.caption), modes);
    button->setObjectName(QString::fromLatin1(entry.name));
    button->setCheckable(true);
    button->setProperty("mode", entry.mode);
    button->setProperty("modeButton", true);
    modeGroup->addButton(button, entry.mode);
    modeRow->addWidget(button);
  }
  // Button id 0 is sbCC. Checkable buttons in a QButtonGroup are exclusive by default, so exactly
  // one mode shows as checked.
  modeGroup->button(0)->setChecked(true);
  readings->addWidget(modes, 3, 0, 1, 2);
  row->addWidget(runMode, 5);

  // The setpoint knob with its hint.
  auto* knobColumn = new QVBoxLayout;
  iKnobVoltage = new SetpointKnob(host);
  knobColumn->addWidget(iKnobVoltage, 1);
  auto* knobHint = new QLabel(host);
  knobHint->setObjectName(QStringLiteral("LabelKnobHint"));
  knobHint->setWordWrap(true);
  knobHint->setAlignment(Qt::AlignCenter);
  knobHint->setMaximumWidth(230);
  knobColumn->addWidget(knobHint);
  row->addLayout(knobColumn, 2);

  // The five switches and the indicators.
  auto* ctrl = new QGroupBox(host);
  ctrl->setObjectName(QStringLiteral("TeThemeGroupBoxCtrl"));
  auto* ctrlColumn = new QVBoxLayout(ctrl);
  const struct {
    const char* name;
    ToggleSwitch** member;
  } switches[] = {{"iSwitchToggleCtrl", &iSwitchToggleCtrl}, {"iSwitchToggleRun", &iSwitchToggleRun},
                  {"iSwitchToggleLocal", &iSwitchToggleLocal}, {"iSwitchToggleRemoteMeasure", &iSwitchToggleRemoteMeasure},
                  {"iSwitchShort", &iSwitchShort}};
  // Each switch is written straight into its member pointer through the table, so the members are
  // set as the widgets are created, in the table's column order.
  for (const auto& entry : switches) {
    *entry.member = new ToggleSwitch(QString::fromLatin1(entry.name), ctrl);
    ctrlColumn->addWidget(*entry.member);
  }
  iSwitchToggleCtrl->setChecked(true);  // PC control at start
  auto* lamps = new QGridLayout;
  lamps->setSpacing(5);
  int index = 0;
  for (const IndicatorEntry& entry : kIndicators) {
    auto* led = new LedRectangle(QString::fromLatin1(entry.name), QString::fromLatin1(entry.caption),
                                 QString::fromLatin1(entry.hint), entry.lit, ctrl);
    lamps->addWidget(led, index / 6, index % 6);
    ++index;
  }
  // This must run after every indicator exists. Each lamp is found by "iLedRectangle" plus its
  // LampCaption, and findChild returns null for a caption that has no entry in kIndicators.
  for (int lamp = 0; lamp < kLampCount; ++lamp) {
    lamps_[lamp] = ctrl->findChild<LedRectangle*>(QStringLiteral("iLedRectangle") +
                                                  QLatin1String(LampCaption(static_cast<Lamp>(lamp))));
  }
  // These three lamps are also kept in their own members, for ShowListRunning and
  // ShowLinkActivity.
  iLedRectangleList = ctrl->findChild<LedRectangle*>(QStringLiteral("iLedRectangleList"));
  iLedRectangleTX = ctrl->findChild<LedRectangle*>(QStringLiteral("iLedRectangleTX"));
  iLedRectangleRX = ctrl->findChild<LedRectangle*>(QStringLiteral("iLedRectangleRX"));
  ctrlColumn->addSpacing(6);
  ctrlColumn->addLayout(lamps);
  ctrlColumn->addStretch(1);
  row->addWidget(ctrl, 3);
}

}  // namespace veldar::ui
