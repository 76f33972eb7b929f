// TFormMain: creation, first showing, closing and the tool group's commands.
#include "app/ui/form_main.h"
#include "app/ui/gong_page.h"
#include "app/ui/main_plots.h"

#include "app/core/event_wait.h"
#include "app/core/port_listing.h"
#include "app/core/program_directory.h"
#include "app/records/records_location.h"
#include "app/scpi/remote_options.h"
#include "app/ui/command_guard.h"
#include "app/ui/form_about.h"
#include "app/ui/form_config_sys.h"
#include "app/ui/form_main_sequencers.h"
#include "app/ui/instrument_widgets.h"
#include "app/ui/message_box.h"
#include "app/ui/remote_control.h"
#include "app/ui/run_lockout_widgets.h"
#include "app/ui/setpoint_knob.h"
#include "app/ui/window_records.h"

#include <qcustomplot.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace veldar::ui {

namespace {

// Each window timer is made unstarted, owned by the window so it is deleted with it, and named so
// it can be found by object name; starting and stopping is left to the poll engine and the
// window's commands.
QTimer* windowTimer(const char* name, int interval, QObject* parent) {
  auto* timer = new QTimer(parent);
  timer->setObjectName(QString::fromLatin1(name));
  timer->setInterval(interval);
  return timer;
}

// The wait handed to WaitProcessingEvents in each of the two settle steps of closeEvent, so
// closing takes two of these waits.
constexpr int kCloseSettle = 1000;

}  // namespace

// Members are built in declaration order: files_, then LoadActiveX, then connection_, which needs
// *LoadActiveX. The link's dispatcher posts each function to the window's event loop as a queued
// call, so link work handed to it runs later on the window's thread, not inside the caller.
TFormMain::TFormMain(ProgramFiles files, QWidget* parent)
    : QMainWindow(parent),
      files_(std::move(files)),
      LoadActiveX(std::make_unique<TavrixLink>(
          [this](std::function<void()> fn) { QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection); })),
      connection_(*LoadActiveX) {
  setObjectName(QStringLiteral("TFormMain"));
  setWindowIcon(QIcon(files_.iconPath));
  // Intervals: poll tick 150, receive watch 3000, overtime 3000, Timer1 500 and single-shot. The
  // timers must exist before poll_, which is handed all four.
  TimerReadNewData = windowTimer("TimerReadNewData", 150, this);
  TimerReceiveDataTime = windowTimer("TimerReceiveDataTime", 3000, this);
  overtime = windowTimer("overtime", 3000, this);
  Timer1 = windowTimer("Timer1", 500, this);
  Timer1->setSingleShot(true);
  // The cast is needed because PollView is a private base; inside the class it converts to the
  // window's own view of the poll engine.
  poll_ = std::make_unique<PollEngine>(*LoadActiveX, connection_, files_.config, files_.models,
                                       static_cast<PollView&>(*this),
                                       PollTimers{TimerReadNewData, TimerReceiveDataTime, overtime, Timer1});
  // The engine handles the answer first, so ShowLoadAgreement reports on the readings that answer
  // just produced.
  LoadActiveX->SetReceiveDataCallback([this] {
    poll_->LoadActiveXReceiveData();
    ShowLoadAgreement();
  });
  // Placed after poll_ is made, because applyPollOptions hands timing to the engine as well as to
  // the link.
  applyPollOptions(ReadPollOptions(ProgramFile(PollOptionsFileName())));
  // Each controller takes *poll_, so all three must come after it.
  sequencers_ = std::make_unique<SequencerController>(*poll_);
  goNg_ = std::make_unique<GoNgController>(*poll_);
  battery_ = std::make_unique<BatteryController>(*poll_);

  buildToolGroup();
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("PanelMain"));
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(10, 10, 10, 6);
  column->setSpacing(10);
  auto* frontPanel = new QWidget(central);
  buildFrontPanel(frontPanel);
  column->addWidget(frontPanel, 0);
  auto* lower = new QWidget(central);
  auto* lowerRow = new QHBoxLayout(lower);
  lowerRow->setContentsMargins(0, 0, 0, 0);
  lowerRow->setSpacing(10);
  auto* pages = new QWidget(lower);
  buildPages(pages);
  auto* plots = new QWidget(lower);
  buildPlots(plots);
  // Stretch factors 5 and 6 split the lower row's width, e.g. 1100 pixels spare gives the pages
  // about 500 and the plots about 600.
  lowerRow->addWidget(pages, 5);
  lowerRow->addWidget(plots, 6);
  column->addWidget(lower, 1);
  setCentralWidget(central);
  // The status bar's panels come before remote_ and records_, which both take the status bar.
  buildStatusBar();
  remote_ = std::make_unique<RemoteControl>(*poll_, *statusBar());
  applyRemoteOptions();
  records_ = std::make_unique<WindowRecords>(*statusBar(), ProgramDirectory());
  // Widgets are looked up by object name, so this has to follow every build step; it also reads
  // the toggle, knob and page pointers the builders set.
  bindUpdatedWidgets();

  applyLanguage();
  connectControls();
  goNgPage_ = new GoNgPage(*this, *goNg_,
                           {&language(), [this] { return PcControlCheck(); }, [this](int mode) { ShowMode(mode); },
                            files_.config.record.soundPass(),
                            files_.config.record.soundFail(), &records_->goNg(),
                            [this] { return poll_->panel().model().precision; }});
  sequencerPages_ = new SequencerPages(this, *sequencers_, *poll_, language(), files_.config.record);
  // The save and load hooks are set before LoadAtStart runs.
  bindParameterFiles();
  sequencerPages_->LoadAtStart();
  // Only the stored settings are loaded here; the actual connect waits for the first showing.
  connection_.LoadFromConfig(files_.config);
}

TFormMain::~TFormMain() {
  // Hidden while every part still exists: a cell editor open in a table commits its text now, not
  // into a destroyed controller once the base class hides the window.
  hide();
  // Runs before any member is destroyed; members then go in reverse declaration order, so remote_
  // goes first and LoadActiveX near the end.
  LoadActiveX->SetCommStop();
}

// Parameter files carry the GO/NG table and the battery list beside the sequencers' own store.
void TFormMain::bindParameterFiles() {
  // GridToList comes first so any edits still in the GO/NG grid reach the controller before its
  // steps are copied into the file.
  sequencers_->beforeSave = [this](ParameterFileContents& store) {
    goNgPage_->GridToList();
    store.goNgSteps = goNg_->steps();
    store.batterySteps = battery_->steps();
  };
  // The controller takes the loaded steps before ListToGrid copies them back into the grid.
  sequencers_->afterLoad = [this](const ParameterFileContents& store) {
    goNg_->setSteps(store.goNgSteps);
    goNgPage_->MarkTableEdited();
    goNgPage_->ListToGrid();
    battery_->setSteps(store.batterySteps);
  };
}

void TFormMain::buildStatusBar() {
  const char* names[] = {"StatusPanelModel", "StatusPanelLoad", "StatusPanelComm"};
  for (int i = 0; i < 3; ++i) {
    statusPanels_[i] = new QLabel(this);
    statusPanels_[i]->setObjectName(QString::fromLatin1(names[i]));
    // Only panel 1, the load panel, stretches; panels 0 and 2 keep their size hint.
    statusBar()->addWidget(statusPanels_[i], i == 1 ? 1 : 0);
  }
  statusBar()->setObjectName(QStringLiteral("StatusBar1"));
}

// The widgets built by name in the page builders that the answers and controls update later.
void TFormMain::bindUpdatedWidgets() {
  // findChild returns null when no child has the name, so a name missing from the builders puts a
  // null into the lists below.
  const auto widget = [this](const char* name) { return findChild<QWidget*>(QString::fromLatin1(name)); };
  iAnalogOutputStart = findChild<QDoubleSpinBox*>(QStringLiteral("iAnalogOutputStart"));
  iAnalogOutputEnd = findChild<QDoubleSpinBox*>(QStringLiteral("iAnalogOutputEnd"));
  iAnalogOutputStep = findChild<QDoubleSpinBox*>(QStringLiteral("iAnalogOutputStep"));
  TeThemeStringGridList = findChild<QTableWidget*>(QStringLiteral("TeThemeStringGridList"));
  PanelGoNg = widget("PanelGoNg");
  PanelScan = widget("PanelScan");
  TeThemeEdit1 = findChild<QLineEdit*>(QStringLiteral("TeThemeEdit1"));
  for (const char* name : {"TeThemeComboBox1", "TeThemeComboBox2", "TeThemeComboBox3", "TeThemeComboBox4",
                           "TeThemeComboBox5", "TeThemeComboBox6"})
    goNgPickers_.push_back(findChild<QComboBox*>(QString::fromLatin1(name)));
  for (const char* name : {"PanelOperationMode", "TeThemeGroupBoxHotKey", "TeThemeGroupBoxScan",
                           "TeThemeGroupBoxTransition", "sbRunProgram", "sbStepProgram", "sbRunGoNg", "sbStepGoNg",
                           "TeThemeSpeedButton6", "TeThemeSpeedButton7", "sbMaximizeGoNg", "MaximizeGongPanel"})
    loadControls_.push_back(widget(name));
  for (ToggleSwitch* toggle :
       {iSwitchToggleCtrl, iSwitchToggleRun, iSwitchShort, iSwitchToggleLocal, iSwitchToggleRemoteMeasure})
    loadControls_.push_back(toggle);
  // The scan and hot-key groups also sit in loadControls_, so both the link's state and a
  // transient decide whether they are enabled.
  for (const char* name :
       {"TeThemeRadioGroupTranMode", "TeThemeGroupBoxScan", "TeThemeGroupBoxHotKey", "TeThemeGroupBoxRunMode"})
    lockedDuringTransient_.push_back(widget(name));
  bindRunLockout();
}

// What a running procedure locks, by group; Save stays available.
void TFormMain::bindRunLockout() {
  runLockWidgets_ = std::make_unique<RunLockoutWidgets>(poll_->lockout());
  RunLockoutWidgets& lock = *runLockWidgets_;
  const auto widget = [this](const char* name) { return findChild<QWidget*>(QString::fromLatin1(name)); };
  const auto action = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
  lock.add(LockGroup::ControlSwitches, widget("TeThemeGroupBoxCtrl"));
  lock.add(LockGroup::ReadingsAndModes, widget("TeThemeGroupBoxRunMode"));
  lock.add(LockGroup::SetpointKnob, iKnobVoltage);
  lock.add(LockGroup::ConfigButton, widget("tbConfig"));
  lock.add(LockGroup::OpenButton, widget("tbOpen"));
  lock.add(LockGroup::BatteryButton, widget("tbBattery"));
  lock.add(LockGroup::Pages, TeThemePageControl);
  lock.add(LockGroup::ListTable, TeThemeStringGridList);
  // The list grid's menu actions share the ListTable group with the grid itself, so locking the
  // table also blocks editing it by menu.
  for (const char* name : {"MenuListItemAppend", "MenuListItemInsert", "MenuListItemDelete", "MenuItemListItemPaustSel",
                           "MenuItemListItemAppendSel", "MenuListItemFixedby"})
    lock.add(LockGroup::ListTable, action(name));
  for (const char* name : {"TeThemeStringGridGoNg", "AdvStringGrid1"}) lock.add(LockGroup::GoNgTables, widget(name));
  for (const char* name : {"MenuGoNgAppend", "MenuGoNgInsert", "MenuGoNgDelete", "MenuGoNgFill"})
    lock.add(LockGroup::GoNgTables, action(name));
  for (const char* name : {"MaximizeGongPanel", "sbMaximizeGoNg"}) lock.add(LockGroup::GoNgMaximize, widget(name));
  // Each change of the run lock-out re-runs applyControlState, which merges it with the link's
  // state and any transient.
  connect(&poll_->lockout(), &RunLockout::changed, this, &TFormMain::applyControlState);
}

void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Later show events, such as restoring from minimised, do nothing beyond the base class.
  if (!firstShow_) return;
  firstShow_ = false;
  plots_->EnterZoomAxesMode();
  LoadActiveX->SetWindowVisible(0);
  ShowMode(0);
  // The GO/NG recorder name is read once, as the text field holds it when the window first
  // appears.
  goNgRecorderName_ = TeThemeEdit1->text();
  // Connecting waits while processing events; let the window appear first.
  QMetaObject::invokeMethod(this, &TFormMain::StartupConnect, Qt::QueuedConnection);
}

// Also called when the configuration dialog is cancelled while polling was on. On failure the poll
// timer stays stopped; startupFinished_ is set whether or not the connect worked.
void TFormMain::StartupConnect() {
  const CommandGuard guard(this);
  if (!connection_.StartupConnect(files_.config)) {
    showPortFailure();
  } else {
    poll_->MarkConnected(true);
    TeThemePageControl->setEnabled(true);
    TimerReadNewData->start();
  }
  startupFinished_ = true;
}

void TFormMain::showPortFailure() {
  // Language text 240 on the first line, the description of the last port tried under it.
  ShowMessage(this, language().GetText(240) + QLatin1Char('\n') + DescribePortFailure(connection_.lastTriedPort()));
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // A second close, or a close after the MultiRidaZuza start, is accepted at once without the
  // safe-state steps.
  if (closeSequenceDone_) {
    event->accept();
    return;
  }
  closeSequenceDone_ = true;
  // Polling stops so pending answers can settle, then restarts only so that the poll tick sends
  // the safe-state batch, and after a second settle every timer stops.
  TimerReadNewData->stop();
  WaitProcessingEvents(kCloseSettle);
  // Leave the load safe: run mode open, input off; the poll tick sends both steps.
  poll_->InstallSafeStateBatch();
  TimerReadNewData->start();
  WaitProcessingEvents(kCloseSettle);
  for (QTimer* timer : {TimerReadNewData, TimerReceiveDataTime, overtime, Timer1}) timer->stop();
  sequencerPages_->SaveAtClose();
  event->accept();
}

void TFormMain::fillConfigDialog(TFormConfigSys& dialog) {
  const TConfigRecord& record = files_.config.record;
  const TLoadType& model = currentModel();
  dialog.setMaximumBounds(model.maxCurrent, model.maxVoltage, model.maxPower, 4000);
  // Four modes by four step kinds gives sixteen step values copied from the configuration record.
  for (int mode = 0; mode < 4; ++mode)
    for (int kind = 0; kind < 4; ++kind) dialog.setStep(mode, StepKind(kind), record.step(mode, StepKind(kind)));
  dialog.setReload(record.reloadLastParameter());
  dialog.setSoundPaths(record.soundPass(), record.soundFail());
  dialog.setPollOptions(pollOptions_);
  dialog.setRemoteControl(scpi::ReadRemoteOptions(ProgramFile(PollOptionsFileName())).enabled);
  dialog.setRecordsUrl(RecordsUrlSetting(ProgramFile(PollOptionsFileName())));
  dialog.setSinglePort(record.singlePortMode());
  // Port rows are listed only outside single-port mode.
  if (!record.singlePortMode()) {
    for (const TPortEntry& entry : files_.config.entries) dialog.addPortRow(entry);
  }
}

void TFormMain::tbConfigClick() {
  const CommandGuard guard(this);
  // Whether polling was on is kept so a cancelled dialog restarts the connection only if it had
  // been running.
  const bool wasPolling = TimerReadNewData->isActive();
  overtime->stop();
  TimerReadNewData->stop();
  TFormConfigSys dialog(language(), this);
  fillConfigDialog(dialog);
  connection_.CloseForDialog();
  const TConfigRecord& record = files_.config.record;
  dialog.setAddress(record.address());
  dialog.setBaudText(QString::number(record.baudRate()));
  dialog.ListPorts();
  // Ports are shown counted from one, e.g. a stored portIndex of 0 shows as "COM1".
  dialog.setPortText(QStringLiteral("COM%1").arg(record.portIndex() + 1));
  dialog.setTestPortsHandler([this, &dialog] { runPortTest(dialog); });
  // The pointer is valid only while Run is executing, since the dialog lives on this stack frame.
  activeConfigDialog_ = &dialog;
  const bool accepted = dialog.Run();
  activeConfigDialog_ = nullptr;
  if (!accepted) {
    // Leaving other than with "Ok" puts the connection back as it was.
    connection_.LoadFromConfig(files_.config);
    if (wasPolling) StartupConnect();
    return;
  }

  const ConfigDialogValues values = dialog.values();
  QString writeError;
  // ApplyDialog reports the outcome and fills writeError when Config.dat cannot be written. Both
  // failure cases return before any option is stored or polling restarts.
  switch (connection_.ApplyDialog(values, files_.config, ProgramFile(QStringLiteral("Config.dat")), writeError)) {
    case ApplyResult::OpenFailed:
      showPortFailure();
      return;
    case ApplyResult::InvalidPort:
      // Shows the two characters after "COM", e.g. "COM1x" gives "1x".
      ShowMessage(this, QStringLiteral("'%1' is not a valid integer value.").arg(values.portText.mid(3, 2)));
      return;
    case ApplyResult::Connected:
    case ApplyResult::NotConnected:
      break;
  }
  if (!writeError.isEmpty()) ShowMessage(this, writeError);
  storePollOptions(dialog.pollOptions());
  storeRemoteControl(dialog.remoteControl());
  storeRecordsUrl(dialog.recordsUrl());
  // With zero loads found the engine is marked offline and polling stops, but the pages are still
  // enabled.
  const bool haveLoads = connection_.numberOfLoads() != 0;
  poll_->MarkConnected(haveLoads);
  TeThemePageControl->setEnabled(true);
  if (haveLoads) {
    TimerReadNewData->start();
  } else {
    TimerReadNewData->stop();
  }
  iPlotVoltage->setFocus();
}

void TFormMain::applyPollOptions(const PollOptions& options) {
  pollOptions_ = options;
  // The link takes the flag as 1 or 0; the engine's reply timing also depends on the configured
  // baud rate.
  LoadActiveX->SetFastFraming(options.fastFraming ? 1 : 0);
  poll_->SetReplyTiming(options.fastFraming, files_.config.record.baudRate());
  poll_->SetFastPolling(options.fastPolling, options.minimumSpacingMs);
}

void TFormMain::storePollOptions(const PollOptions& options) {
  // Applied before writing, so the options hold for this run even if the file cannot be written.
  applyPollOptions(options);
  const QString path = ProgramFile(PollOptionsFileName());
  if (!WritePollOptions(path, options)) ShowMessage(this, QStringLiteral("Cannot write %1.").arg(QDir::toNativeSeparators(path)));
}

void TFormMain::applyRemoteOptions() {
  // Reported, not shown: the window may be starting without anyone to close a message.
  const QString problem = remote_->Apply(scpi::ReadRemoteOptions(ProgramFile(PollOptionsFileName())));
  if (!problem.isEmpty()) qWarning().noquote() << "remote control:" << problem;
}

void TFormMain::storeRemoteControl(bool on) {
  const QString path = ProgramFile(PollOptionsFileName());
  if (!scpi::WriteRemoteEnabled(path, on)) ShowMessage(this, QStringLiteral("Cannot write %1.").arg(QDir::toNativeSeparators(path)));
  // A server that serves as it should keeps its clients.
  if (on != remote_->serving()) applyRemoteOptions();
}

// A URL the records cannot use is not kept; a new one is used from the next start.
void TFormMain::storeRecordsUrl(const QString& url) {
  const QString path = ProgramFile(PollOptionsFileName());
  // An unchanged URL returns without writing or messaging; an empty URL skips parsing and is
  // stored as empty.
  if (url == RecordsUrlSetting(path)) return;
  PgAddress address;
  QString error;
  if (!url.isEmpty() && !ParsePgUrl(url, address, error)) return ShowMessage(this, error);
  if (!SaveRecordsUrlSetting(path, url))
    return ShowMessage(this, QStringLiteral("Cannot write %1.").arg(QDir::toNativeSeparators(path)));
  ShowMessage(this, QStringLiteral("The new records URL is used from the next start of Veldar."));
}

void TFormMain::runPortTest(TFormConfigSys& dialog) {
  // Language texts 229 and 230 frame the test, and the dialog stays disabled meanwhile; each
  // port's progress is written to the dialog as TestPorts reports it.
  dialog.setProgress(language().GetText(229));
  dialog.setEnabled(false);
  TimerReadNewData->stop();
  dialog.clearPortRows();
  // The port rows are cleared again after the wait, since events processed during it can reach the
  // dialog.
  WaitProcessingEvents(1000);
  dialog.clearPortRows();
  dialog.ListPorts();
  dialog.setPortText(QStringLiteral("COM%1").arg(connection_.appliedPortIndex() + 1));
  connection_.TestPorts(dialog.portChoices(), dialog.baudText().toInt(),
                        [&dialog](const QString& progress) { dialog.setProgress(progress); });
  dialog.setProgress(language().GetText(230));
  dialog.setEnabled(true);
}

void TFormMain::tbMultiRidaZuzaClick() {
  QProcess process;
  process.setProgram(ProgramFile(QStringLiteral("RidaZuza")));
  // A detached start lets the program outlive the local QProcess; if it fails, the error is shown
  // and this window stays open.
  if (!process.startDetached()) {
    ShowMessage(this, QStringLiteral("%1: %2").arg(process.program(), process.errorString()));
    return;
  }
  // The started program takes over the ports: end without the close sequence.
  closeSequenceDone_ = true;
  close();
}

void TFormMain::MenuContextClick() {
  const QString help = ProgramDataFile(QStringLiteral("Veldar.html"));
  // When the help file is absent nothing happens.
  if (QFile::exists(help)) QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

void TFormMain::MenuAboutClick() {
  TFormAbout about(language(), files_.iconPath, this);
  about.exec();
}

}  // namespace veldar::ui
