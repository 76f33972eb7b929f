/*
 * Builds and runs the battery discharge dialog around a BatteryController that it does not own.
 * The constructor lays out the settings and the list on the left, and the live displays, the plot
 * and the buttons on the right. It then installs the controller's callbacks, so that progress,
 * step, end, notice and resistance events redraw this window; the destructor clears those
 * callbacks again. Some choices are written to QSettings as soon as the user changes them.
 * settings() gathers every control into one BatterySettings, and done() either closes a running
 * discharge or stores the edited list back into the controller.
 */
#include "app/ui/form_battery.h"

#include "app/records/records_location.h"
#include "app/ui/form_battery_recorder.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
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
#include <QTableWidget>
#include <QSettings>
#include <QVBoxLayout>

namespace veldar::ui {

namespace {
// QSettings keys; when a key is absent, the safety net reads as on and the resistance interval as
// 0, which its spin box shows as never.
constexpr char kSafetyNetSetting[] = "Battery/safetyNet";
constexpr char kResistanceEverySetting[] = "Battery/resistanceEveryMinutes";
}  // namespace

// Falls back to the English text only when the language file gives an empty string for that
// number, so a short language file still labels every control.
QString LanguageText(const TLoadSource& language, int number, const char* fallback) {
  const QString text = language.GetText(number);
  return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

TFormBattery::TFormBattery(BatteryController& battery, const TLoadSource& language, QString recordsFolder,
                           QWidget* parent)
    : QDialog(parent), battery_(battery), language_(language), recordsFolder_(std::move(recordsFolder)) {
  setObjectName(QStringLiteral("TFormBattery"));
  setWindowTitle(LanguageText(language, 208, "Battery"));
  // Stays on top and has its own minimize button; changeEvent turns minimizing this dialog into
  // minimizing the main window.
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowFlag(Qt::WindowMinimizeButtonHint);
  setModal(true);
  // Watches the main window so that eventFilter can bring this dialog back when that window is
  // restored.
  if (parent) parent->window()->installEventFilter(this);
  auto* top = new QHBoxLayout(this);
  auto* left = new QWidget(this);
  // The left layout must exist before buildSettings and buildList run, because both add their
  // groups through page->layout().
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  top->addWidget(left);
  buildSettings(left);
  buildList(left);
  auto* right = new QVBoxLayout;
  top->addLayout(right, 1);
  auto* displays = new QWidget(this);
  right->addWidget(displays);
  buildDisplays(displays);
  // plot_ is created here, so this call must come before plot_ is added to the right column.
  buildPlot();
  right->addWidget(buildPlotToolBar());
  right->addWidget(plot_, 1);
  auto* buttons = new QHBoxLayout;
  right->addLayout(buttons);
  // Start is checkable: setControlsEnabled checks it and relabels it Stop while a discharge runs,
  // and clicks in either state go to tbStartClick.
  start_ = Named(new QPushButton(LanguageText(language, 203, "Start"), this), "tbStart");
  start_->setCheckable(true);
  viewReport_ = Named(new QPushButton(LanguageText(language, 204, "View Report"), this), "TeThemeButton1");
  auto* cancel = Named(new QPushButton(LanguageText(language, 69, "Cancel"), this), "tbCancel");
  auto* savePlot = Named(new QPushButton(QStringLiteral("Save plot..."), this), "TeThemeSpeedButton1");
  savePlot->setToolTip(QStringLiteral("Save plot to file"));
  auto* loadPlot = Named(new QPushButton(QStringLiteral("Load plot..."), this), "TeThemeSpeedButton2");
  loadPlot->setToolTip(QStringLiteral("Load plot from file"));
  connect(savePlot, &QPushButton::clicked, this, [this] { SavePlotClick(); });
  connect(loadPlot, &QPushButton::clicked, this, [this] { LoadPlotClick(); });
  buttons->addWidget(start_);
  buttons->addWidget(viewReport_);
  buttons->addWidget(savePlot);
  buttons->addWidget(loadPlot);
  buttons->addStretch();
  buttons->addWidget(cancel);
  connect(start_, &QPushButton::clicked, this, [this] { tbStartClick(); });
  connect(viewReport_, &QPushButton::clicked, this, [this] { ViewReportClick(); });
  // Cancel rejects, which goes through the overridden done() and so either closes a running
  // discharge or saves the list.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The controller keeps these callbacks, and they capture this; the destructor has to empty them
  // so the controller never calls into a destroyed window.
  battery_.changed = [this] { showProgress(); };
  // Selects the list row of the step now running; an index at or past the grid's row count is
  // ignored.
  battery_.stepChanged = [this](int row) {
    if (row < grid_->rowCount()) grid_->selectRow(row);
  };
  battery_.ended = [this](BatteryEnd end) { ended(end); };
  battery_.notice = [this](const QString& text) { notice_->setText(text); };
  battery_.resistanceMeasured = [this](const ResistanceReading& reading) { showResistance(reading); };
  resize(1000, 620);
}

TFormBattery::~TFormBattery() {
  battery_.changed = {};
  battery_.stepChanged = {};
  battery_.ended = {};
  battery_.notice = {};
  battery_.resistanceMeasured = {};
}

// Builds three groups into the left column: the end conditions with their limits, the discharge
// options, and the database sampling options.
void TFormBattery::buildSettings(QWidget* page) {
  auto* endGroup = new QGroupBox(page);
  auto* endLayout = new QGridLayout(endGroup);
  // The three arrays are parallel: index i gives the radio's object name, its language number and
  // its fallback. settings() reads the same indices back: 1 means Time, 2 means Capacity, and
  // otherwise SafetyVoltage.
  const char* names[3] = {"radio1", "radio2", "radio3"};
  const int numbers[3] = {197, 182, 198};
  const char* fallbacks[3] = {"SafetyVoltage", "Time", "Capacity"};
  for (int i = 0; i < 3; ++i) {
    endChoices_[i] = Named(new QRadioButton(LanguageText(language_, numbers[i], fallbacks[i]), endGroup), names[i]);
    endLayout->addWidget(endChoices_[i], i, 0);
  }
  // Safety voltage is the default end condition; the three radios share endGroup as their parent,
  // so Qt keeps exactly one of them checked.
  endChoices_[0]->setChecked(true);
  // Empty until the user types the battery's minimum: Start refuses it empty.
  minimumVoltage_ = Named(new QLineEdit(endGroup), "iAnalogOutputVoltageMin");
  minimumVoltage_->setPlaceholderText(QStringLiteral("required"));
  endLayout->addWidget(minimumVoltage_, 0, 1);
  endLayout->addWidget(new QLabel(QStringLiteral("V"), endGroup), 0, 2);
  auto* time = new QHBoxLayout;
  hours_ = Named(new QSpinBox(endGroup), "Edit5");
  hours_->setRange(0, 999);
  minutes_ = Named(new QSpinBox(endGroup), "Edit2");
  minutes_->setRange(0, 59);
  // The time end condition starts at 0:03:00.
  minutes_->setValue(3);
  seconds_ = Named(new QSpinBox(endGroup), "Edit4");
  seconds_->setRange(0, 59);
  for (QSpinBox* box : {hours_, minutes_, seconds_}) time->addWidget(box);
  endLayout->addLayout(time, 1, 1);
  endLayout->addWidget(new QLabel(QStringLiteral("h:m:s"), endGroup), 1, 2);
  capacity_ = Named(new QDoubleSpinBox(endGroup), "Edit3");
  // Four decimals let the capacity limit be set in 0.0001 Ah steps, that is 0.1 mAh.
  capacity_->setDecimals(4);
  capacity_->setRange(0, 100000);
  endLayout->addWidget(capacity_, 2, 1);
  endLayout->addWidget(new QLabel(QStringLiteral("Ah"), endGroup), 2, 2);
  page->layout()->addWidget(endGroup);

  auto* extras = new QGroupBox(page);
  auto* extrasLayout = new QFormLayout(extras);
  mode_ = Named(new QComboBox(extras), "cbDischargeMode");
  mode_->addItems({QStringLiteral("Constant current (A)"), QStringLiteral("Constant power (W)"),
                   QStringLiteral("Constant resistance (Ohm)")});
  extrasLayout->addRow(QStringLiteral("Discharge mode"), mode_);
  safetyNet_ = Named(new QCheckBox(QStringLiteral("Let the load guard the minimum voltage and time itself"), extras),
                     "cbSafetyNet");
  // On unless this user switched it off.
  safetyNet_->setChecked(QSettings().value(QLatin1String(kSafetyNetSetting), true).toBool());
  // Each toggle writes the setting at once, so the next window starts with the same choice without
  // any save step.
  connect(safetyNet_, &QCheckBox::toggled, this, [](bool on) { QSettings().setValue(QLatin1String(kSafetyNetSetting), on); });
  extrasLayout->addRow(safetyNet_);
  resistance_ = Named(new QCheckBox(QStringLiteral("Measure the internal resistance at start"), extras),
                      "cbInternalResistance");
  extrasLayout->addRow(resistance_);
  resistanceEvery_ = Named(new QDoubleSpinBox(extras), "edDcirEvery");
  resistanceEvery_->setDecimals(1);  // 0.1 minutes is the shortest interval
  resistanceEvery_->setRange(0, 100000);
  // The special value text replaces the minimum, 0, so 0 reads as never; 0.5 would mean every 30
  // seconds.
  resistanceEvery_->setSpecialValueText(QStringLiteral("never"));
  resistanceEvery_->setSuffix(QStringLiteral(" min"));
  resistanceEvery_->setToolTip(QStringLiteral("Measure the internal resistance again every so many minutes of a "
                                              "constant-current discharge"));
  resistanceEvery_->setValue(QSettings().value(QLatin1String(kResistanceEverySetting), 0.0).toDouble());
  connect(resistanceEvery_, &QDoubleSpinBox::valueChanged, this,
          [](double minutes) { QSettings().setValue(QLatin1String(kResistanceEverySetting), minutes); });
  extrasLayout->addRow(QStringLiteral("Internal resistance every"), resistanceEvery_);
  ratedAh_ = Named(new QDoubleSpinBox(extras), "edRatedAh");
  ratedAh_->setDecimals(3);
  ratedAh_->setRange(0, 100000);
  // At its minimum of 0 the box reads no grading.
  ratedAh_->setSpecialValueText(QStringLiteral("no grading"));
  extrasLayout->addRow(QStringLiteral("Rated capacity (Ah)"), ratedAh_);
  passPercent_ = Named(new QDoubleSpinBox(extras), "edPassPercent");
  passPercent_->setRange(1, 200);
  passPercent_->setValue(80);
  extrasLayout->addRow(QStringLiteral("Pass at health (%)"), passPercent_);
  page->layout()->addWidget(extras);

  auto* records = Named(new QGroupBox(LanguageText(language_, 199, "Append Battery Sampling Data To Database"), page), "GroupSampling");
  auto* recordsLayout = new QFormLayout(records);
  sampling_ = Named(new QCheckBox(LanguageText(language_, 200, "Setting Sampling Time"), records), "TeThemeCheckBox1");
  period_ = Named(new QSpinBox(records), "TeThemeSpinEdit1");
  // The sampling period runs from 1 ms up to one day, which is 86,400,000 ms and still fits an
  // int.
  period_->setRange(1, 24 * 3600 * 1000);
  period_->setValue(1000);
  period_->setSuffix(QStringLiteral(" ms"));
  recorder_ = Named(new QLineEdit(QStringLiteral("Sample1"), records), "TeThemeEdit1");
  recordsLayout->addRow(sampling_, period_);
  recordsLayout->addRow(LanguageText(language_, 201, "Sample Save Recorder Name:"), recorder_);
  // The period and the recorder name are editable only while sampling is checked; the direct call
  // below applies this to the initial, unchecked state.
  auto followSampling = [this] {
    period_->setEnabled(sampling_->isChecked());
    recorder_->setEnabled(sampling_->isChecked());
  };
  connect(sampling_, &QCheckBox::toggled, this, followSampling);
  followSampling();
  page->layout()->addWidget(records);
}

// Lays out a caption above one large value for each table entry, in columns from left to right,
// then adds the notice and the resistance table spanning all of those columns.
void TFormBattery::buildDisplays(QWidget* page) {
  auto* layout = new QGridLayout(page);
  // Each entry holds the address of a member pointer, so one loop can create every value label and
  // store it in its field.
  struct Display {
    QLabel** label;
    const char* name;
    const char* caption;
  } displays[] = {
      {&startVoltage_, "StaticText2", "Start Voltage(V)"}, {&voltage_, "StaticText5", "Current Voltage(V)"},
      {&current_, "StaticText11", "Current Current(A)"},   {&capacityShown_, "StaticText9", "Capacity(Ah)"},
      {&energy_, "StaticTextWh", "Energy(Wh)"},            {&depleteTime_, "StaticText7", "Deplete Time"},
      {&resistanceShown_, "StaticTextDcir", "DCIR(mOhm)"},  {&grade_, "StaticTextGrade", "State of health"},
  };
  int column = 0;
  for (const Display& d : displays) {
    layout->addWidget(new QLabel(QString::fromLatin1(d.caption), page), 0, column);
    *d.label = Named(new QLabel(page), d.name);
    QFont font = (*d.label)->font();
    // Value text is 1.6 times the default size and bold, so a 9 pt font becomes 14.4 pt.
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    (*d.label)->setFont(font);
    layout->addWidget(*d.label, 1, column++);
  }
  notice_ = Named(new QLabel(page), "StaticTextNotice");
  notice_->setWordWrap(true);
  // After the loop, column equals the number of displays, eight, so the notice spans the whole
  // row.
  layout->addWidget(notice_, 2, 0, 1, column);
  resistanceSeries_ = Named(new QTableWidget(0, 4, page), "tbDcirSeries");
  resistanceSeries_->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("Capacity(Ah)"),
                                                QStringLiteral("DCIR(mOhm)"), QStringLiteral("Lowest to highest (mOhm)")});
  resistanceSeries_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  resistanceSeries_->verticalHeader()->setVisible(false);
  resistanceSeries_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  resistanceSeries_->setMaximumHeight(110);
  layout->addWidget(resistanceSeries_, 3, 0, 1, column);
  // resetDisplays uses every label and the table created above, so it has to run last.
  resetDisplays();
}

// Two graphs share the capacity x axis: voltage in blue on the left axis and current in red on the
// right axis, which has to be made visible explicitly.
void TFormBattery::buildPlot() {
  plot_ = Named(new QCustomPlot(this), "iPlotVoltage");
  plot_->setMinimumSize(480, 300);
  // Inserts an empty first row in the plot layout to hold the title above the axes.
  plot_->plotLayout()->insertRow(0);
  plot_->plotLayout()->addElement(0, 0, new QCPTextElement(plot_, QStringLiteral("Curve of capacity characteristics")));
  plot_->addGraph(plot_->xAxis, plot_->yAxis)->setPen(QPen(Qt::blue, 2));
  plot_->addGraph(plot_->xAxis, plot_->yAxis2)->setPen(QPen(Qt::red, 2));
  plot_->graph(0)->setName(QStringLiteral("Voltage"));
  plot_->graph(1)->setName(QStringLiteral("Current"));
  plot_->xAxis->setLabel(QStringLiteral("Capacity (Ah)"));
  plot_->yAxis->setLabel(QStringLiteral("Voltage (V)"));
  plot_->yAxis2->setLabel(QStringLiteral("Current (A)"));
  plot_->yAxis2->setVisible(true);
  plot_->legend->setVisible(true);
  plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
}

// Called when the window is built and each time it is shown idle, so a new discharge starts with
// blank displays and an empty, hidden resistance table.
void TFormBattery::resetDisplays() {
  startVoltage_->setText(QStringLiteral("0.000"));
  voltage_->setText(QStringLiteral("0.000"));
  current_->setText(QStringLiteral("0.000"));
  capacityShown_->setText(QStringLiteral("0.0000"));
  energy_->setText(QStringLiteral("0.0000"));
  depleteTime_->setText(QStringLiteral("00:00:00"));
  grade_->setText(QStringLiteral("-"));
  resistanceShown_->setText(QStringLiteral("-"));
  notice_->clear();
  resistanceSeries_->setRowCount(0);
  resistanceSeries_->hide();  // shown with the first measurement
}

// Showing the window while a discharge runs keeps its displays, plot and locked controls. Only an
// idle window is cleared, refilled from the controller's steps and unlocked.
void TFormBattery::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (battery_.running()) return;
  resetDisplays();
  plot_->graph(0)->data()->clear();
  plot_->replot();
  fillGrid(battery_.steps());
  setControlsEnabled(true);
}

bool TFormBattery::repeat() const { return repeat_->isChecked(); }
int TFormBattery::timeUnit() const { return unit_->currentIndex(); }
void TFormBattery::setRepeat(bool on) { repeat_->setChecked(on); }
void TFormBattery::setTimeUnit(int index) {
  const QSignalBlocker quiet(unit_);  // the grid's durations are already in this unit
  unit_->setCurrentIndex(static_cast<int>(DurationUnitFromIndex(index)));
  // The blocker stops unitChanged from running, so shownUnit_ is set here; otherwise the next unit
  // change would convert durations from the wrong unit.
  shownUnit_ = unit_->currentIndex();
}

// Reads every control at the moment of the call. The minimum voltage is passed on as raw text, so
// an empty entry reaches the caller unchanged.
BatterySettings TFormBattery::settings() const {
  BatterySettings s;
  s.endCondition = endChoices_[1]->isChecked()   ? EndCondition::Time
                   : endChoices_[2]->isChecked() ? EndCondition::Capacity
                                                 : EndCondition::SafetyVoltage;
  s.minimumVoltageText = minimumVoltage_->text();
  s.hours = hours_->value();
  s.minutes = minutes_->value();
  s.seconds = seconds_->value();
  s.capacityLimitAh = capacity_->value();
  s.repeat = repeat_->isChecked();
  s.unit = DurationUnitFromIndex(unit_->currentIndex());
  s.sampling = sampling_->isChecked();
  s.samplePeriodMs = period_->value();
  s.recorderName = recorder_->text();
  s.recordsFolder = recordsFolder_;
  // The records URL is derived from the same folder, so the two always refer to one location.
  s.recordsUrl = RecordsUrlOfFolder(recordsFolder_);
  s.port = port_;
  // The mode combo's item order has to match DischargeMode, because the index is cast directly: 0
  // is current, 1 is power, 2 is resistance.
  s.mode = static_cast<DischargeMode>(mode_->currentIndex());
  s.safetyNet = safetyNet_->isChecked();
  s.measureResistance = resistance_->isChecked();
  s.resistanceEveryMinutes = resistanceEvery_->value();
  s.ratedAh = ratedAh_->value();
  s.passPercent = passPercent_->value();
  return s;
}

// A true argument unlocks every setting and the list; false locks them, while Start stays enabled
// as Stop.
void TFormBattery::setControlsEnabled(bool idle) {
  for (QRadioButton* choice : endChoices_) choice->setEnabled(idle);
  for (QWidget* w : std::initializer_list<QWidget*>{minimumVoltage_, hours_, minutes_, seconds_, capacity_, repeat_,
                                                     unit_, grid_, sampling_, mode_, safetyNet_, resistance_, resistanceEvery_, ratedAh_,
                                                     passPercent_,
                                                     viewReport_})
    w->setEnabled(idle);
  // The period and the recorder follow both idle and the sampling box, as followSampling does, so
  // unlocking the controls does not enable them while sampling is off.
  period_->setEnabled(idle && sampling_->isChecked());
  recorder_->setEnabled(idle && sampling_->isChecked());
  // The Start button is checked exactly while the controls are locked, so it looks pressed during
  // a discharge.
  start_->setChecked(!idle);
  start_->setText(idle ? LanguageText(language_, 203, "Start") : LanguageText(language_, 206, "Stop"));
}

// Opens the records viewer modally on the same folder; exec blocks until the viewer closes, and
// the viewer is destroyed when this method returns.
void TFormBattery::ViewReportClick() {
  TFormBatteryRecorder viewer(language_, recordsFolder_, this);
  viewer.exec();
}

void TFormBattery::done(int result) {
  // Closing mid-test: the close batch goes out and the list keeps the window's unit; idle, the
  // list becomes the grid as entered.
  if (battery_.running()) {
    battery_.Close();
  } else {
    // Empty cells become 0 before the steps are read, so the grid shows the same zeros that the
    // controller stores.
    fillEmptyCells(QStringLiteral("0"));
    battery_.setSteps(gridSteps());
  }
  // Controls are unlocked even after closing a running discharge, so the next time the window is
  // shown they are usable.
  setControlsEnabled(true);
  QDialog::done(result);
}

// Acts only on a change into the minimized state. The main window is minimized only if it is not
// minimized already.
void TFormBattery::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized() || !parentWidget()) return;
  QWidget* application = parentWidget()->window();
  if (!application->isMinimized()) application->showMinimized();
}

// When the main window is restored while this dialog is visible but minimized, only the minimized
// bit is cleared, keeping other state bits such as maximized, and the dialog is raised and
// focused. Every event still goes on to the base filter.
bool TFormBattery::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && parentWidget() && watched == parentWidget()->window() &&
      !parentWidget()->window()->isMinimized() && isVisible() && isMinimized()) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace veldar::ui
