// TFormMain: the main window. Upper half the load's front panel (readings, mode buttons, knob,
// switches, indicators), lower half the QuickSet / Program / GO/NG pages beside the two trend
// plots; the tool group on top and the status bar below. It owns the language table, the model
// table, the configuration and the embedded link control.
#pragma once

#include "app/core/link_connection.h"
#include "app/core/load_types.h"
#include "app/core/program_files.h"

#include <QMainWindow>

#include <array>
#include <memory>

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

class TFormMain : public QMainWindow {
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
  void LoadActiveXReceiveData();
  void showPortFailure();
  void fillConfigDialog(TFormConfigSys& dialog);
  void runPortTest(TFormConfigSys& dialog);

  ProgramFiles files_;
  std::unique_ptr<tavrix::CTavrixCtrl> LoadActiveX;
  LinkConnection connection_;
  TLoadType currentModel_;  // limits of the identified load; zero until identified
  TFormConfigSys* activeConfigDialog_ = nullptr;
  bool firstShow_ = true;
  bool startupFinished_ = false;
  bool closeSequenceDone_ = false;
  bool identificationPending_ = false;
  bool readyToSend_ = false;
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
  std::array<QLabel*, 3> statusPanels_{};
};

}  // namespace veldar::ui
