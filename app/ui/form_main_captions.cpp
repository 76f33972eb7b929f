// The language strings of the main window's captions, applied once at creation.
#include "app/ui/captions.h"
#include "app/ui/form_main.h"
#include "app/ui/instrument_widgets.h"
#include "app/ui/setpoint_knob.h"

#include <qcustomplot.h>

#include <QMenu>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

namespace veldar::ui {

namespace {

// Each entry pairs a widget's object name with a text number for ApplyCaptions. Several widgets
// share a number so that one string captions the same command on every page: 23 names the run
// buttons sbRunOption, sbRunProgram and sbRunGoNg, and 24 names their step buttons.
constexpr Caption kMainCaptions[] = {
    {"tbConfig", 1}, {"tbSave", 2}, {"tbOpen", 3}, {"tbHelp", 4}, {"tbBattery", 120}, {"tbMultiRidaZuza", 239},
    {"LabelKnobHint", 30}, {"TabSheetQuickSet", 16}, {"TeThemeGroupBoxHotKey", 17}, {"TeThemeGroupBoxTransition", 125},
    {"sbTran1", 124}, {"sbTran2", 124}, {"sbTran3", 124}, {"TeThemeRadioGroupTranMode", 130}, {"sbTrigger", 130},
    {"RadioTranContinuous", 131}, {"RadioTranPulse", 132}, {"RadioTranToggle", 133}, {"TeThemeGroupBoxScan", 127},
    {"LabelStartValue", 19}, {"LabelStopValue", 20}, {"LabelStepValue", 21}, {"LabelTimeDelay", 22},
    {"sbRunOption", 23}, {"sbStepOption", 24}, {"QuickSetStop", 161}, {"TeThemeButton3", 162},
    {"LabelScanAllSteps", 26}, {"LabelScanCurrentStep", 27},
    {"TabSheetProgram", 28}, {"LabelTestList", 157}, {"TeThemeRadioGroupRunTime", 136}, {"RadioRunOnce", 33},
    {"RadioRunRepeat", 34}, {"RadioRunCustom", 246}, {"sbRunProgram", 23}, {"sbStepProgram", 24},
    {"LabelProgramAllSteps", 26}, {"LabelProgramCurrentStep", 27}, {"LabelRunTimes", 245}, {"TeThemeButton2", 161},
    {"TeThemeButton4", 162},
    {"TabSheetGoNg", 29}, {"LabelTestGoNg", 37}, {"TeThemeButton1", 172}, {"TeThemeSpeedButton8", 172},
    {"LabelRecorderName", 173}, {"LabelRecorderNameMax", 173}, {"TeThemeRadioButton2", 174}, {"TeThemeRadioButton3", 174},
    {"TeThemeRadioButton1", 175}, {"TeThemeRadioButton4", 175}, {"sbOpenGoNg", 176}, {"sbSaveGoNg", 177},
    {"TeThemeSpeedButton1", 178}, {"TeThemeSpeedButton11", 178}, {"sbMaximizeGoNg", 233}, {"sbRestoreGoNg", 234},
    {"sbRunGoNg", 23}, {"TeThemeSpeedButton6", 23}, {"sbStepGoNg", 24}, {"TeThemeSpeedButton7", 24},
    {"LabelGoNgAllSteps", 26}, {"LabelGoNgCurrentStep", 27}, {"GoNGStop", 161}, {"TeThemeButton5", 162},
};

// Menu actions are found with findChildren<QAction*>, so they sit in a table of their own rather
// than in kMainCaptions.
struct ActionCaption {
  const char* name;
  int number;
};

// The list menu and the GO/NG menu reuse the same numbers for the same commands: 75 for append, 76
// for insert, 77 for delete, 81 for fill and 82 for print.
constexpr ActionCaption kActionCaptions[] = {
    {"MenuItemContext", 83}, {"MenuItemAbout", 84}, {"MenuItemAutoScale", 72}, {"MenuItemLargePlot", 73},
    {"MenuItemFastKey", 147}, {"TranKeyMenuItemSetValue", 147}, {"MenuListItemAppend", 75}, {"MenuListItemInsert", 76},
    {"MenuListItemDelete", 77}, {"MenuItemListItemCopySel", 78}, {"MenuItemListItemPaustSel", 79},
    {"MenuItemListItemAppendSel", 80}, {"MenuListItemFixedby", 81}, {"MenuListItemPrint", 82},
    {"MenuGoNgAppend", 75}, {"MenuGoNgInsert", 76}, {"MenuGoNgDelete", 77}, {"MenuGoNgFill", 81}, {"MenuGoNgPrint", 82},
};

// A switch carries two captions, one for the checked state and one for the unchecked state, passed
// to setCaptions in that order.
struct SwitchCaption {
  const char* name;
  int on;
  int off;
};

constexpr SwitchCaption kSwitchCaptions[] = {
    {"iSwitchToggleCtrl", 9, 10}, {"iSwitchToggleRun", 11, 12}, {"iSwitchToggleLocal", 13, 14},
    {"iSwitchToggleRemoteMeasure", 121, 122}, {"iSwitchShort", 155, 156},
};

struct ReadoutCaption {
  const char* name;
  int number;
};

// The numbers 86, 123 and 129 are reused below as the names of the voltage plot's graphs, so each
// readout matches its trace.
constexpr ReadoutCaption kReadoutCaptions[] = {
    {"iSevenSegmentVoltage", 86}, {"iSevenSegmentCurrent", 87}, {"iSevenSegmentResistance", 123},
    {"iSevenSegmentPower", 129}, {"iSevenSegmentPresentValue", 7}, {"iSevenSegmentSetupValue", 8},
};

// Column headings of the GO/NG grids, columns 0 to 9.
constexpr int kGoNgHeadings[] = {158, 54, 166, 51, 167, 90, 91, 48, 169, 168};

// Sets the time-axis label. The title changes only when layout cell (0, 0) holds a QCPTextElement;
// otherwise qobject_cast yields null and the title is left as it was.
void titlePlot(QCustomPlot* plot, const QString& title, const QString& timeAxis) {
  plot->xAxis->setLabel(timeAxis);
  if (auto* element = qobject_cast<QCPTextElement*>(plot->plotLayout()->element(0, 0))) element->setText(title);
}

}  // namespace

// Reads every string from files_.language, which is dereferenced without a check and so must
// already be loaded. Each findChild result below is used directly, so every name in the switch and
// readout tables must exist on this window.
void TFormMain::applyLanguage() {
  const TLoadSource& text = *files_.language;
  setWindowTitle(text.GetText(0));
  ApplyCaptions(this, kMainCaptions, text);
  for (const ActionCaption& caption : kActionCaptions) {
    // findChildren returns every action with this name, so all of them get the text. A name with
    // no match changes nothing.
    for (QAction* action : findChildren<QAction*>(QString::fromLatin1(caption.name)))
      action->setText(text.GetText(caption.number));
  }
  for (const SwitchCaption& caption : kSwitchCaptions)
    findChild<ToggleSwitch*>(QString::fromLatin1(caption.name))->setCaptions(text.GetText(caption.on), text.GetText(caption.off));
  for (const ReadoutCaption& caption : kReadoutCaptions)
    findChild<SevenSegmentReadout*>(QString::fromLatin1(caption.name))->setCaption(text.GetText(caption.number));
  iKnobVoltage->setAccessibleName(text.GetText(8));  // the knob sets what the "Setup Value" readout shows

  // One list of ten headings is built and given to both GO/NG grids. setHorizontalHeaderLabels
  // raises a grid's column count to the list's length if the grid has fewer columns.
  QStringList goNgHeadings;
  for (int number : kGoNgHeadings) goNgHeadings << text.GetText(number);
  for (const char* name : {"TeThemeStringGridGoNg", "AdvStringGrid1"})
    findChild<QTableWidget*>(QString::fromLatin1(name))->setHorizontalHeaderLabels(goNgHeadings);
  // The list grid's value column is titled by the current mode's unit (CC at start).
  findChild<QTableWidget*>(QStringLiteral("TeThemeStringGridList"))
      ->setHorizontalHeaderLabels({text.GetText(158), text.GetText(6), text.GetText(52)});

  titlePlot(iPlotVoltage, text.GetText(219), text.GetText(52));
  titlePlot(iPlotCurrent, text.GetText(6), text.GetText(52));
  // Graphs 0 to 2 must exist on the voltage plot; they are named voltage, resistance and power,
  // like the matching readouts.
  iPlotVoltage->graph(0)->setName(text.GetText(86));
  iPlotVoltage->graph(1)->setName(text.GetText(123));
  iPlotVoltage->graph(2)->setName(text.GetText(129));
  // Both y-axis labels are fixed literals and do not change with the language.
  iPlotVoltage->yAxis->setLabel(QStringLiteral("Move up or down"));
  iPlotCurrent->yAxis->setLabel(QStringLiteral("Current(A)"));
  // Only the first status panel gets a caption here.
  statusPanels_[0]->setText(text.GetText(39));
}

}  // namespace veldar::ui
