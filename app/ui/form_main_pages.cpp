// The lower half of the main window: the QuickSet, Program and GO/NG pages, the run status panels
// shown during runs, the maximized GO/NG view and the two trend plots.
#include "app/ui/form_main.h"
#include "app/records/recorder_name.h"
#include "app/ui/main_plots.h"
#include "app/ui/plot_style.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace veldar::ui {

namespace {

template <typename W>
W* named(const char* name, QWidget* parent) {
  auto* widget = new W(parent);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QLabel* label(const char* name, QWidget* parent) { return named<QLabel>(name, parent); }

QPushButton* button(const char* name, QWidget* parent, bool latching = false) {
  auto* b = named<QPushButton>(name, parent);
  b->setCheckable(latching);
  return b;
}

// Decimals are set before the range and the value because QDoubleSpinBox rounds both to its
// current decimals. For example, with the default two decimals a minimum of 0.001 would round to
// 0. The value is set last so that it falls inside the range just set.
QDoubleSpinBox* valueField(const char* name, QWidget* parent, int decimals, double minimum, double maximum, double value) {
  auto* field = named<QDoubleSpinBox>(name, parent);
  field->setDecimals(decimals);
  field->setRange(minimum, maximum);
  field->setValue(value);
  field->setMinimumWidth(100);
  return field;
}

// Each table starts with no rows and no row-number header, has 21-pixel rows, and stretches its
// last column to fill the table's width.
QTableWidget* grid(const char* name, QWidget* parent, int columns) {
  auto* table = named<QTableWidget>(name, parent);
  table->setColumnCount(columns);
  table->setRowCount(0);
  table->verticalHeader()->setVisible(false);
  table->verticalHeader()->setDefaultSectionSize(21);
  table->horizontalHeader()->setStretchLastSection(true);
  table->setAlternatingRowColors(true);
  return table;
}

// A picker that floats over a grid, hidden while not in use.
void picker(const char* name, QWidget* grid, const QStringList& items) {
  // The combo is parented to the grid widget without being placed in a layout, so it floats over
  // the table cells. It is not returned, so it can only be reached through its object name.
  auto* combo = named<QComboBox>(name, grid);
  combo->addItems(items);
  combo->hide();
}

// The first radio button found among the group's children is checked, so the group never starts
// with none selected. Callers must pass at least one item, because front() needs a non-empty list.
QGroupBox* radioGroup(const char* name, QWidget* parent, std::initializer_list<const char*> items) {
  auto* group = named<QGroupBox>(name, parent);
  auto* row = new QHBoxLayout(group);
  for (const char* item : items) row->addWidget(named<QRadioButton>(item, group));
  group->findChildren<QRadioButton*>().front()->setChecked(true);
  return group;
}

// Builds three group boxes side by side, with stretch 3:2:3: the scan settings, six latching hot
// keys, and the transition buttons with their mode choice. It also builds two page-owned context
// menus, each holding one action with no caption.
QWidget* quickSetPage(QWidget* parent) {
  auto* page = named<QWidget>("TabSheetQuickSet", parent);
  auto* row = new QHBoxLayout(page);

  auto* scan = named<QGroupBox>("TeThemeGroupBoxScan", page);
  auto* scanGrid = new QGridLayout(scan);
  // Each entry pairs a label name with its field. The table's order sets grid rows 0 to 3, so
  // after the loop r is 4: the scan buttons land in row 4 and row 5 takes the spare height.
  const struct {
    const char* label;
    QDoubleSpinBox* field;
  } fields[] = {
      {"LabelStartValue", valueField("iAnalogOutputStart", scan, 3, 0, 1e9, 0)},
      {"LabelStopValue", valueField("iAnalogOutputEnd", scan, 3, 0.01, 300, 0.01)},
      {"LabelStepValue", valueField("iAnalogOutputStep", scan, 3, 0.001, 1000, 0.001)},
      {"LabelTimeDelay", valueField("iAnalogOutputTime", scan, 0, 1, 66535, 1)},
  };
  int r = 0;
  for (const auto& f : fields) {
    scanGrid->addWidget(label(f.label, scan), r, 0);
    scanGrid->addWidget(f.field, r++, 1);
  }
  auto* scanButtons = new QHBoxLayout;
  scanButtons->addWidget(button("sbStepOption", scan));
  scanButtons->addWidget(button("sbRunOption", scan, true));
  // The two scan buttons share one row that spans both the label and field columns.
  scanGrid->addLayout(scanButtons, r, 0, 1, 2);
  scanGrid->setRowStretch(r + 1, 1);
  row->addWidget(scan, 3);

  auto* hotKeys = named<QGroupBox>("TeThemeGroupBoxHotKey", page);
  auto* keyGrid = new QGridLayout(hotKeys);
  for (int i = 0; i < 6; ++i) {
    // The name is a pointer into a temporary QByteArray. This works because named copies it into a
    // QString before the temporary is destroyed at the end of the statement.
    auto* key = button(QStringLiteral("tbFastKey%1").arg(i + 1).toLatin1().constData(), hotKeys, true);
    // The tag carries the zero-based key index, so F1 has tag 0 and F6 has tag 5. In the grid, i /
    // 2 gives the row and i % 2 the column, so F6 (i = 5) goes to row 2, column 1, and row 3 takes
    // the stretch.
    key->setProperty("tag", i);
    key->setText(QStringLiteral("F%1").arg(i + 1));
    keyGrid->addWidget(key, i / 2, i % 2);  // 1, 3, 5 left; 2, 4, 6 right
  }
  keyGrid->setRowStretch(3, 1);
  row->addWidget(hotKeys, 2);

  auto* transition = named<QGroupBox>("TeThemeGroupBoxTransition", page);
  auto* tranColumn = new QVBoxLayout(transition);
  for (const char* name : {"sbTran1", "sbTran2", "sbTran3"}) tranColumn->addWidget(button(name, transition, true));
  auto* tranMode = named<QGroupBox>("TeThemeRadioGroupTranMode", transition);
  auto* modeColumn = new QVBoxLayout(tranMode);
  for (const char* name : {"RadioTranContinuous", "RadioTranPulse", "RadioTranToggle"})
    modeColumn->addWidget(named<QRadioButton>(name, tranMode));
  // Continuous is the starting mode. The button is looked up by name because the loop above keeps
  // no pointers.
  tranMode->findChild<QRadioButton*>(QStringLiteral("RadioTranContinuous"))->setChecked(true);
  tranColumn->addWidget(tranMode);
  // The trigger button sits in the column from the start but stays hidden until something shows
  // it.
  auto* trigger = button("sbTrigger", transition, true);
  trigger->hide();
  tranColumn->addWidget(trigger);
  tranColumn->addStretch(1);
  row->addWidget(transition, 3);

  // Each menu gets one action with no caption. Its object name depends on the menu:
  // PopupMenuFastKey gets MenuItemFastKey and PopupMenuTranKey gets TranKeyMenuItemSetValue.
  for (const char* menuName : {"PopupMenuFastKey", "PopupMenuTranKey"}) {
    auto* menu = named<QMenu>(menuName, page);
    menu->addAction(QString())->setObjectName(QString::fromLatin1(
        qstrcmp(menuName, "PopupMenuFastKey") == 0 ? "MenuItemFastKey" : "TranKeyMenuItemSetValue"));
  }
  return page;
}

QWidget* programPage(QWidget* parent) {
  auto* page = named<QWidget>("TabSheetProgram", parent);
  auto* column = new QVBoxLayout(page);
  column->addWidget(label("LabelTestList", page));
  auto* list = grid("TeThemeStringGridList", page, 3);
  column->addWidget(list, 1);
  // The list menu is parented to the table rather than to the page. Its eight actions have no
  // captions and are told apart only by object name.
  auto* menu = named<QMenu>("PopupMenuList", list);
  for (const char* item : {"MenuListItemAppend", "MenuListItemInsert", "MenuListItemDelete", "MenuItemListItemCopySel",
                           "MenuItemListItemPaustSel", "MenuItemListItemAppendSel", "MenuListItemFixedby", "MenuListItemPrint"})
    menu->addAction(QString())->setObjectName(QString::fromLatin1(item));
  auto* controls = new QHBoxLayout;
  controls->addWidget(radioGroup("TeThemeRadioGroupRunTime", page, {"RadioRunOnce", "RadioRunRepeat", "RadioRunCustom"}));
  // The count field starts hidden and accepts 2 to 10000, so a value below 2 cannot be entered.
  auto* passes = named<QSpinBox>("TeThemeSpinEdit", page);
  passes->setRange(2, 10000);
  passes->setValue(2);
  passes->hide();
  controls->addWidget(passes);
  auto* unit = named<QComboBox>("ComboBox1", page);
  unit->addItems({QStringLiteral("Hour"), QStringLiteral("Minute"), QStringLiteral("Second")});
  // Index 2 selects "Second", the last of the three units added above.
  unit->setCurrentIndex(2);
  unit->setToolTip(QStringLiteral("Time Unit"));
  controls->addWidget(unit);
  controls->addStretch(1);
  controls->addWidget(button("sbStepProgram", page));
  controls->addWidget(button("sbRunProgram", page, true));
  column->addLayout(controls);
  return page;
}

// The recorder-name controls, the same in both GO/NG views.
QWidget* recorderBox(QWidget* parent, const char* edit, const char* manual, const char* automatic, const char* counter) {
  // The box has zero margins so its controls line up with the label beside it. The manual radio
  // starts checked and the counter starts disabled, with a range of 0 to kMaxRecorderCounter.
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  auto* name = named<QLineEdit>(edit, box);
  name->setText(QStringLiteral("GoNG"));
  row->addWidget(name, 1);
  auto* manu = named<QRadioButton>(manual, box);
  manu->setChecked(true);
  row->addWidget(manu);
  row->addWidget(named<QRadioButton>(automatic, box));
  auto* count = named<QSpinBox>(counter, box);
  count->setRange(0, kMaxRecorderCounter);
  count->setEnabled(false);
  row->addWidget(count);
  return box;
}

// Both GO/NG tables get the same three pickers (mode, YES/NO and reading) under different object
// names, so each table's pickers are found by name separately.
void goNgPickers(QTableWidget* table, const char* mode, const char* shortName, const char* read) {
  picker(mode, table, {QStringLiteral("CV"), QStringLiteral("CC"), QStringLiteral("CR"), QStringLiteral("CW")});
  picker(shortName, table, {QStringLiteral("YES"), QStringLiteral("NO")});
  picker(read, table, {QStringLiteral("V"), QStringLiteral("I"), QStringLiteral("R"), QStringLiteral("W")});
}

QWidget* goNgPage(QWidget* parent) {
  auto* page = named<QWidget>("TabSheetGoNg", parent);
  auto* column = new QVBoxLayout(page);
  column->addWidget(label("LabelTestGoNg", page));
  // The page table has ten columns, the same as the maximized table built in buildPlots.
  auto* table = grid("TeThemeStringGridGoNg", page, 10);
  goNgPickers(table, "TeThemeComboBox1", "TeThemeComboBox2", "TeThemeComboBox3");
  column->addWidget(table, 1);
  auto* menu = named<QMenu>("PopupMenuGoNg", table);
  for (const char* item : {"MenuGoNgAppend", "MenuGoNgInsert", "MenuGoNgDelete", "MenuGoNgFill", "MenuGoNgPrint"})
    menu->addAction(QString())->setObjectName(QString::fromLatin1(item));
  auto* recorder = new QHBoxLayout;
  recorder->addWidget(label("LabelRecorderName", page));
  recorder->addWidget(recorderBox(page, "TeThemeEdit1", "TeThemeRadioButton2", "TeThemeRadioButton1", "TeThemeSpinEdit1"), 1);
  column->addLayout(recorder);
  auto* buttons = new QHBoxLayout;
  // Five momentary buttons come first. The stretch then pushes the step and latching run buttons
  // to the right edge.
  for (const char* name : {"sbOpenGoNg", "sbSaveGoNg", "TeThemeSpeedButton1", "TeThemeButton1", "sbMaximizeGoNg"})
    buttons->addWidget(button(name, page));
  buttons->addStretch(1);
  buttons->addWidget(button("sbStepGoNg", page));
  buttons->addWidget(button("sbRunGoNg", page, true));
  column->addLayout(buttons);
  return page;
}

// A status panel shown only while a run is active.
QWidget* runPanel(const char* name, QWidget* parent, std::initializer_list<const char*> labels,
                  std::initializer_list<const char*> buttons) {
  // The labels go left and the buttons right, with a stretch between them. The panel carries a
  // runPanel property and is returned hidden.
  auto* panel = named<QFrame>(name, parent);
  panel->setProperty("runPanel", true);
  auto* row = new QHBoxLayout(panel);
  for (const char* l : labels) row->addWidget(label(l, panel));
  row->addStretch(1);
  for (const char* b : buttons) row->addWidget(button(b, panel));
  panel->hide();
  return panel;
}

// Styles the plot and adds one channel per title and colour pair. The legend appears only with
// more than one channel, so the three-channel voltage plot has a legend and the single-channel
// current plot does not.
QCustomPlot* trendPlot(const char* name, QWidget* parent, std::initializer_list<std::pair<const char*, QColor>> channels) {
  auto* plot = named<QCustomPlot>(name, parent);
  plot->setMinimumHeight(150);
  StyleTrendPlot(plot);
  for (const auto& [title, colour] : channels) AddChannel(plot, QString::fromLatin1(title), colour);
  plot->legend->setVisible(channels.size() > 1);
  // The menu's name is the plot's name with "Menu" appended, e.g. iPlotVoltageMenu, and the menu
  // is parented to the plot.
  auto* menu = named<QMenu>((QByteArray(name) + "Menu").constData(), plot);
  menu->addAction(QString())->setObjectName(QStringLiteral("MenuItemAutoScale"));
  menu->addAction(QString())->setObjectName(QStringLiteral("MenuItemLargePlot"));
  return plot;
}

}  // namespace

// Places the three pages in a tab widget that fills the host, followed by three run panels. All
// three panels are hidden when built, so at first only the disabled tabs show.
void TFormMain::buildPages(QWidget* host) {
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(0, 0, 0, 0);
  TeThemePageControl = named<QTabWidget>("TeThemePageControl", host);
  TeThemePageControl->addTab(quickSetPage(TeThemePageControl), QString());
  TeThemePageControl->addTab(programPage(TeThemePageControl), QString());
  TeThemePageControl->addTab(goNgPage(TeThemePageControl), QString());
  TeThemePageControl->setEnabled(false);  // enabled once connected
  column->addWidget(TeThemePageControl, 1);
  // The run panels are added without stretch, so the tab widget keeps all the spare height.
  column->addWidget(runPanel("PanelScan", host, {"LabelScanAllSteps", "LabelScanCurrentStep"}, {"QuickSetStop", "TeThemeButton3"}));
  column->addWidget(runPanel("Panel2", host, {"LabelProgramAllSteps", "LabelProgramCurrentStep", "LabelRunTimes", "StaticText9"},
                             {"TeThemeButton2", "TeThemeButton4"}));
  column->addWidget(runPanel("PanelGoNg", host, {"LabelGoNgAllSteps", "LabelGoNgCurrentStep", "LabelGoNgVerdict"},
                             {"GoNGStop", "TeThemeButton5"}));
}

void TFormMain::buildPlots(QWidget* host) {
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(0, 0, 0, 0);
  iPlotVoltage = trendPlot("iPlotVoltage", host,
                           {{"Voltage", kVoltageColour}, {"Resistance", kResistanceColour}, {"Power", kPowerColour}});
  iPlotCurrent = trendPlot("iPlotCurrent", host, {{"A", kCurrentColour}});
  column->addWidget(iPlotVoltage, 1);
  column->addWidget(iPlotCurrent, 1);
  // MainPlots is created only after both plots exist, because it takes their pointers. The plots
  // themselves belong to host, while plots_ owns the MainPlots object.
  plots_ = std::make_unique<MainPlots>(iPlotVoltage, iPlotCurrent, language());

  // The maximized GO/NG view covers the lower half when shown.
  auto* maximized = named<QFrame>("MaximizeGongPanel", host->parentWidget());
  auto* layout = new QVBoxLayout(maximized);
  auto* table = grid("AdvStringGrid1", maximized, 10);
  // These pickers use names 4 to 6, so they stay apart from the page table's pickers 1 to 3.
  goNgPickers(table, "TeThemeComboBox4", "TeThemeComboBox5", "TeThemeComboBox6");
  layout->addWidget(table, 1);
  auto* recorder = new QHBoxLayout;
  recorder->addWidget(label("LabelRecorderNameMax", maximized));
  recorder->addWidget(recorderBox(maximized, "TeThemeEdit2", "TeThemeRadioButton3", "TeThemeRadioButton4", "TeThemeSpinEdit2"), 1);
  layout->addLayout(recorder);
  auto* buttons = new QHBoxLayout;
  for (const char* name : {"TeThemeSpeedButton11", "TeThemeSpeedButton8", "sbRestoreGoNg"}) buttons->addWidget(button(name, maximized));
  buttons->addStretch(1);
  buttons->addWidget(button("TeThemeSpeedButton7", maximized));
  // As on the page, only the last button of the row latches.
  buttons->addWidget(button("TeThemeSpeedButton6", maximized, true));
  layout->addLayout(buttons);
  // The frame starts hidden, so only the two plots show until it is raised.
  maximized->hide();
}

}  // namespace veldar::ui
