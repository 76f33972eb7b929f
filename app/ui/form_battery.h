// TFormBattery: the battery discharge window. Every setting of a discharge, the current list grid
// (its time unit and Repeat), the end conditions, Start/Stop, the live displays and the plot of
// voltage and current against the charge drawn, the list's import and export as a workbook, and
// "View Report". The discharge itself is the BatteryController's; this window binds to it.
#pragma once

#include "app/battery/battery_controller.h"
#include "app/core/load_source.h"
#include "app/power/sleep_inhibitor.h"
#include "app/ui/plot_tools.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QToolButton;

namespace veldar::ui {

class ChartMarkers;

// A language string, or the English text when the language file has none.
QString LanguageText(const TLoadSource& language, int number, const char* fallback);
// `widget` with its object name set, as the battery windows name their controls.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

class TFormBattery : public QDialog {
  Q_OBJECT
 public:
  // `recordsFolder` is the "BatteryRecorder" folder of the data directory.
  TFormBattery(BatteryController& battery, const TLoadSource& language, QString recordsFolder, QWidget* parent);
  ~TFormBattery() override;

  // What to do with an interrupted discharge found in the records file at Start: true continues
  // it, false closes it as ended. The default asks the user; tests answer themselves.
  void setResumeChooser(std::function<bool(const BatteryRunInfo&)> chooser) { resumeChooser_ = std::move(chooser); }

  // Repeat and the time unit, as the parameter block keeps them.
  bool repeat() const;
  int timeUnit() const;
  void setRepeat(bool on);
  void setTimeUnit(int index);
  // The configured maxima of CV and CC: a reading above them is not plotted.
  void setPlotLimits(double maximumVolts, double maximumAmps);
  // The load's port, recorded with each run ("COM3").
  void setPort(const QString& port) { port_ = port; }

  // The grid as entered, an empty cell as `emptyCell`, durations in the selected unit.
  QVector<DischargeStep> gridSteps(double emptyCell = 0) const;
  // Writes `text` into every empty cell of the grid: "1" once a test has started, "0" when the
  // window closes idle.
  void fillEmptyCells(const QString& text);
  BatterySettings settings() const;

  // Buttons and menu entries.
  void tbStartClick();
  void AppendLine();
  void DeleteLine();
  void DeleteAllLine();
  void ImportClick();
  void ExportClick();
  void ViewReportClick();
  void SavePlotClick();
  void LoadPlotClick();
  void PlotToolClick(int tag);
  QToolButton* plotTool(int tag) const { return plotTools_[std::size_t(tag)]; }
  ChartMarkers& markers() const { return *markers_; }
  bool plotTracking() const { return plotTracking_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  // Minimizing this window minimizes the application (its main window); restoring that shows this
  // window again.
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildSettings(QWidget* page);
  void buildList(QWidget* page);
  void buildDisplays(QWidget* page);
  void buildPlot();
  QWidget* buildPlotToolBar();
  void plotReading(double ampereHours, const Reading& reading);
  void fitPlot();
  void fillGrid(const QVector<DischargeStep>& steps);
  void cellEdited(int row, int column);
  void unitChanged(int index);
  void setControlsEnabled(bool idle);
  void showProgress();
  void ended(BatteryEnd end);
  void resetDisplays();
  void showResistance(const ResistanceReading& reading);

  BatteryController& battery_;
  const TLoadSource& language_;
  QString recordsFolder_;
  std::function<bool(const BatteryRunInfo&)> resumeChooser_;
  SleepInhibitor awake_;  // held while a discharge runs
  int shownUnit_ = 1;
  QString port_;

  QRadioButton* endChoices_[3];
  QLineEdit* minimumVoltage_;
  QSpinBox* hours_;
  QSpinBox* minutes_;
  QSpinBox* seconds_;
  QDoubleSpinBox* capacity_;
  QCheckBox* repeat_;
  QComboBox* unit_;
  QCheckBox* sampling_;
  QSpinBox* period_;
  QLineEdit* recorder_;
  QComboBox* mode_;
  QCheckBox* safetyNet_;
  QCheckBox* resistance_;
  QDoubleSpinBox* resistanceEvery_;
  QTableWidget* resistanceSeries_;  // the measurements of the discharge shown, one row each
  QDoubleSpinBox* ratedAh_;
  QDoubleSpinBox* passPercent_;
  QTableWidget* grid_;
  QPushButton* start_;
  QPushButton* viewReport_;
  QLabel* startVoltage_;
  QLabel* voltage_;
  QLabel* current_;
  QLabel* capacityShown_;
  QLabel* energy_;
  QLabel* depleteTime_;
  QLabel* grade_;
  QLabel* resistanceShown_;
  QLabel* notice_;  // what the discharge has to say while it runs, and how it ended
  QCustomPlot* plot_;
  PlotToolButtons plotTools_{};
  ChartMarkers* markers_ = nullptr;
  bool plotTracking_ = true;  // the axes follow the data until the user moves them
  double plotMaximumVolts_ = 0, plotMaximumAmps_ = 0;  // 0: no limit
};

}  // namespace veldar::ui
