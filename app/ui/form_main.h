// TFormMain: the main window. Upper half the load's front panel (readings, mode buttons, knob,
// switches, indicators), lower half the QuickSet / Program / GO/NG pages beside the two trend
// plots; the tool group on top and the status bar below. It owns the language table, the model
// table, the configuration and the embedded link control.
#pragma once

#include "app/core/link_connection.h"
#include "app/core/load_lamps.h"
#include "app/core/load_types.h"
#include "app/core/poll_engine.h"
#include "app/core/program_files.h"

#include <QMainWindow>

#include <array>
#include <memory>

class QButtonGroup;
class QCustomPlot;
class QLabel;
class QTabWidget;
class QTimer;
class QToolButton;

namespace tavrix {
class CTavrixCtrl;
}

namespace veldar::ui {

class LedRectangle;
class MainPlots;
class SetpointKnob;
class SevenSegmentReadout;
class TFormConfigSys;
class ToggleSwitch;

class TFormMain : public QMainWindow, private PollView {
  Q_OBJECT
 public:
  // FormCreate: builds the window from the files already read and applies the language.
  explicit TFormMain(ProgramFiles files, QWidget* parent = nullptr);
  ~TFormMain() override;  // FormDestroy: tells the link control to stop

  tavrix::CTavrixCtrl& link() { return *LoadActiveX; }
  LinkConnection& connection() { return connection_; }
  const ConfigFile& config() const { return files_.config; }
  const TLoadSource& language() const { return *files_.language; }
  bool startupFinished() const { return startupFinished_; }
  QTimer* pollTimer() const { return TimerReadNewData; }
  MainPlots& plots() const { return *plots_; }
  PollEngine& poll() { return *poll_; }
  const TLoadType& currentModel() const { return currentModel_; }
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
  void applyLanguage();
  void StartupConnect();
  void showPortFailure();
  void fillConfigDialog(TFormConfigSys& dialog);
  void runPortTest(TFormConfigSys& dialog);

  // The poll engine's view of the window (form_main_poll.cpp, form_main_readings.cpp).
  void ShowReadings() override;
  void ShowSetpoint(double value) override;
  void ShowLoadStatus(int languageNumber) override;
  void ShowLinkState(bool up) override;
  void ShowLinkActivity(bool tx, bool rx) override;
  void ShowListRunning(bool on) override;
  void IdentifyModel() override;
  void EnableControls(bool online) override;
  void RefreshModeView() override;
  bool GoNgPanelShowing() const override;
  void EndOfCycle() override;
  void PortTestAnswer() override;
  void ApplyModel(const QString& code);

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
  void installSwitchBatch(const StepWriter& first);
  void tbBatteryClick();

  // Steps that belong to features built later (form_main_extensions.cpp).
  void HideSweepProgress();
  void GoNgEvaluate();
  void ResetGoNgStepPosition();
  void BatteryReadingStep();
  void ShowBatteryWindow();
  bool TransientActive() const;

  ProgramFiles files_;
  std::unique_ptr<tavrix::CTavrixCtrl> LoadActiveX;
  LinkConnection connection_;
  TLoadType currentModel_;  // limits of the identified load; zero until identified
  TFormConfigSys* activeConfigDialog_ = nullptr;
  bool firstShow_ = true;
  bool startupFinished_ = false;
  bool closeSequenceDone_ = false;
  int shownMode_ = 0;          // the mode whose button is down
  int displayPrecision_ = 0;   // decimals of CV and CW values, from the identified model
  double highestVoltage_ = 0;  // highest readings since start
  double highestCurrent_ = 0;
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
  std::array<QLabel*, 3> statusPanels_{};
};

}  // namespace veldar::ui
