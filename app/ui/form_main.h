// TFormMain: the main window. Upper half the load's front panel (readings, mode buttons, knob,
// switches, indicators), lower half the QuickSet / Program / GO/NG pages beside the two trend
// plots; the tool group on top and the status bar below. It owns the language table, the model
// table, the configuration and the embedded link control.
#pragma once

#include "app/battery/battery_controller.h"
#include "app/core/link_connection.h"
#include "app/core/load_lamps.h"
#include "app/core/load_types.h"
#include "app/core/poll_engine.h"
#include "app/core/poll_options.h"
#include "app/core/program_files.h"
#include "app/core/tavrix_link.h"
#include "app/gong/gong_controller.h"
#include "app/sequencers/sequencer_controller.h"

#include <QMainWindow>

#include <array>
#include <memory>
#include <vector>

class QButtonGroup;
class QComboBox;
class QCustomPlot;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTabWidget;
class QTimer;
class QToolButton;

namespace veldar::ui {

class GoNgPage;
class LedRectangle;
class MainPlots;
class RemoteControl;
class RunLockoutWidgets;
class SetpointKnob;
class SevenSegmentReadout;
class SequencerPages;
class TFormConfigSys;
class ToggleSwitch;
class WindowRecords;

class TFormMain : public QMainWindow, private PollView {
  Q_OBJECT
 public:
  // FormCreate: builds the window from the files already read and applies the language.
  explicit TFormMain(ProgramFiles files, QWidget* parent = nullptr);
  ~TFormMain() override;  // FormDestroy: tells the link control to stop

  tavrix::CTavrixCtrl& link() { return LoadActiveX->control(); }
  LinkConnection& connection() { return connection_; }
  const ConfigFile& config() const { return files_.config; }
  const TLoadSource& language() const { return *files_.language; }
  bool startupFinished() const { return startupFinished_; }
  QTimer* pollTimer() const { return TimerReadNewData; }
  MainPlots& plots() const { return *plots_; }
  PollEngine& poll() { return *poll_; }
  GoNgController& goNg() { return *goNg_; }
  GoNgPage& goNgBinding() { return *goNgPage_; }
  SequencerPages& sequencerPages() { return *sequencerPages_; }
  const PollOptions& pollOptions() const { return pollOptions_; }
  RemoteControl& remote() { return *remote_; }
  const TLoadType& currentModel() const { return poll_->panel().model(); }
  double highestVoltage() const { return highestVoltage_; }
  double highestCurrent() const { return highestCurrent_; }

  // Shows mode m (0..3): its button down, its unit, decimals, knob steps and range.
  void ShowMode(int mode) override;

  // The "Config" button: runs the configuration dialog and applies it.
  void tbConfigClick();
  // The "MultiRidaZuza" button: starts the multi-load program and ends this one.
  void tbMultiRidaZuzaClick();
  // The "Context" item of the help menu: opens the help page when it is present.
  void MenuContextClick();
  void MenuAboutClick();

 protected:
  void showEvent(QShowEvent* event) override;    // FormShow (first showing)
  void closeEvent(QCloseEvent* event) override;  // FormClose

 private:
  void buildToolGroup();
  void buildFrontPanel(QWidget* host);
  void buildPlots(QWidget* host);
  void buildPages(QWidget* host);
  void buildStatusBar();
  void bindUpdatedWidgets();
  void bindRunLockout();
  void applyLanguage();
  void StartupConnect();
  void showPortFailure();
  void fillConfigDialog(TFormConfigSys& dialog);
  void runPortTest(TFormConfigSys& dialog);
  // Hands the polling options to the link (fast framing) and the poll engine (fast polling).
  void applyPollOptions(const PollOptions& options);
  // Applies the dialog's polling options and stores them in the options file.
  void storePollOptions(const PollOptions& options);
  // The remote-control server as the options file says, and the dialog's switch of it stored.
  void applyRemoteOptions();
  void storeRemoteControl(bool on);
  // Stores the dialog's records URL in the options file.
  void storeRecordsUrl(const QString& url);

  // The poll engine's view of the window (form_main_poll.cpp, form_main_readings.cpp).
  void ShowReadings(const LoadReadings& readings) override;
  void ShowSetpoint(double value) override;
  void ShowLoadStatus(int languageNumber) override;
  void ShowLinkState(bool up) override;
  void ShowLinkActivity(bool tx, bool rx) override;
  void ShowListRunning(bool on) override;
  void ShowModel(const QString& code, bool inTable) override;
  void EnableControls(bool online) override;
  // The enabled state of the load controls from the link's state, a transient and the run lock-out.
  void applyControlState();
  void RefreshModeView() override;
  bool GoNgPanelShowing() const override;
  void EndOfCycle() override;
  void PortTestAnswer() override;
  void ApplyModel(const TLoadType& model);
  // After every answer: status panel 1 says when loads in parallel disagree on what they read back.
  void ShowLoadAgreement();

  // The direct controls (form_main_controls.cpp).
  void connectControls();
  bool PcControlCheck();
  void sbCVMouseUp(int mode);
  void iKnobVoltagePositionChange(double position);
  void iKnobVoltagePositionChangeFinished(double position);
  void iKnobVoltageMouseDown();
  void iSwitchToggleCtrlMouseUp();
  void iSwitchToggleRunMouseUp();
  void iSwitchToggleLocalMouseUp();
  void iSwitchToggleRemoteMeasureChange();
  void iSwitchShortMouseUp();
  void tbBatteryClick();
  void bindParameterFiles();

  // The steps that belong to the feature controllers (form_main_extensions.cpp).
  bool TransientActive() const;

  ProgramFiles files_;
  std::unique_ptr<TavrixLink> LoadActiveX;
  LinkConnection connection_;
  PollOptions pollOptions_;
  TFormConfigSys* activeConfigDialog_ = nullptr;
  bool firstShow_ = true;
  bool startupFinished_ = false;
  bool closeSequenceDone_ = false;
  double highestVoltage_ = 0;  // highest readings since start
  double highestCurrent_ = 0;
  Reading lastReading_;  // the last readings answer, judged by the GO/NG runner
  QString goNgRecorderName_;

  QTimer* TimerReadNewData = nullptr;
  QTimer* TimerReceiveDataTime = nullptr;
  QTimer* overtime = nullptr;
  QTimer* Timer1 = nullptr;
  QTabWidget* TeThemePageControl = nullptr;
  QCustomPlot* iPlotVoltage = nullptr;
  QCustomPlot* iPlotCurrent = nullptr;
  std::unique_ptr<MainPlots> plots_;
  SetpointKnob* iKnobVoltage = nullptr;
  QButtonGroup* modeButtons_ = nullptr;
  SevenSegmentReadout* iSevenSegmentVoltage = nullptr;
  SevenSegmentReadout* iSevenSegmentCurrent = nullptr;
  SevenSegmentReadout* iSevenSegmentResistance = nullptr;
  SevenSegmentReadout* iSevenSegmentPower = nullptr;
  SevenSegmentReadout* iSevenSegmentPresentValue = nullptr;
  SevenSegmentReadout* iSevenSegmentSetupValue = nullptr;
  ToggleSwitch* iSwitchToggleCtrl = nullptr;
  ToggleSwitch* iSwitchToggleRun = nullptr;
  ToggleSwitch* iSwitchToggleLocal = nullptr;
  ToggleSwitch* iSwitchToggleRemoteMeasure = nullptr;
  ToggleSwitch* iSwitchShort = nullptr;
  std::array<LedRectangle*, kLampCount> lamps_{};
  LedRectangle* iLedRectangleList = nullptr;
  LedRectangle* iLedRectangleTX = nullptr;
  LedRectangle* iLedRectangleRX = nullptr;
  std::unique_ptr<PollEngine> poll_;
  std::unique_ptr<SequencerController> sequencers_;
  SequencerPages* sequencerPages_ = nullptr;  // the QuickSet and Program pages, a child of the window
  std::unique_ptr<GoNgController> goNg_;
  GoNgPage* goNgPage_ = nullptr;  // the GO/NG page's binding, a child of the window
  std::unique_ptr<WindowRecords> records_;  // where runs are recorded; the status bar's word on them
  std::unique_ptr<BatteryController> battery_;
  std::array<QLabel*, 3> statusPanels_{};
  QString disagreementShown_;  // the text ShowLoadAgreement put on status panel 1, if any
  // Widgets the answers and the controls update, beyond the front panel's.
  QDoubleSpinBox* iAnalogOutputStart = nullptr;
  QDoubleSpinBox* iAnalogOutputEnd = nullptr;
  QDoubleSpinBox* iAnalogOutputStep = nullptr;
  QTableWidget* TeThemeStringGridList = nullptr;
  QWidget* PanelGoNg = nullptr;
  QWidget* PanelScan = nullptr;
  QLineEdit* TeThemeEdit1 = nullptr;
  std::vector<QComboBox*> goNgPickers_;          // the floating pickers of the two GO/NG grids
  std::vector<QWidget*> loadControls_;           // enabled while the link is up
  std::vector<QWidget*> lockedDuringTransient_;  // disabled while a transient is active
  std::unique_ptr<RunLockoutWidgets> runLockWidgets_;
  bool controlsOnline_ = true;  // the link's state as EnableControls last had it; built enabled
  std::unique_ptr<RemoteControl> remote_;  // uses the poll engine: made after it, gone before it
};

}  // namespace veldar::ui
