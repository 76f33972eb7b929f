// The battery window and the battery records viewer on real widgets (offscreen), bound to a
// discharge of a simulated battery: the settings reach the controller, the displays and the plot
// follow the readings, the list grid keeps its unit, and the records go to the viewer, the report
// and the exports.
#include "app/core/text_helpers.h"
#include "app/records/recorder_name.h"
#include "app/ui/file_chooser.h"
#include "app/ui/form_battery.h"
#include "app/ui/form_battery_recorder.h"
#include "app/ui/chart_markers.h"
#include "app/ui/message_box.h"
#include "tests/app/battery/battery_fixture.h"

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSettings>
#include <QSqlTableModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>

#include <memory>

namespace veldar {
namespace {

using testing::BatteryBench;
using ui::TFormBattery;
using ui::TFormBatteryRecorder;

// The widgets' application, made before the first test and destroyed after the last one, while
// the SQL driver registry it cleans up after still exists.
class ApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    QStandardPaths::setTestModeEnabled(true);  // the per-user settings go to a test folder
    app_ = std::make_unique<QApplication>(argc_, argv_);
    QSettings().clear();
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[18] = "form_battery_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};
[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

template <typename T>
T* Child(QWidget& root, const char* name) {
  T* child = root.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

QString Cell(QWidget& window, int row, int column) {
  const QTableWidgetItem* item = Child<QTableWidget>(window, "TeThemeStringGridList")->item(row, column);
  return item ? item->text() : QString();
}

void SetCell(QWidget& window, int row, int column, const QString& text) {
  Child<QTableWidget>(window, "TeThemeStringGridList")->item(row, column)->setText(text);
}

class FormBatteryTest : public ::testing::Test {
 protected:
  FormBatteryTest() : bench_(loadsim::BatteryCell{10.0, 12.6, 10.5, 0.05}) {
    language_.LoadLanguage(languageError_);
    ui::SetMessageRecorder([this](const QString& text) { messages_ << text; });
  }
  ~FormBatteryTest() override { ui::SetMessageRecorder({}); }

  QTemporaryDir dir_;
  BatteryBench bench_;
  TLoadSource language_{QStringLiteral(VELDAR_BUILT_DATA_DIR), 0x0409};
  QString languageError_;
  QStringList messages_;
};

TEST_F(FormBatteryTest, ShowsADischargeAsItRunsAndRecordsItForTheViewerReportAndExport) {
  TFormBattery window(bench_.battery(), language_, bench_.recordsFolder(), nullptr);
  window.show();
  window.AppendLine();
  SetCell(window, 0, 1, QStringLiteral("5"));
  Child<QRadioButton>(window, "radio2")->setChecked(true);
  Child<QLineEdit>(window, "iAnalogOutputVoltageMin")->setText(QStringLiteral("10"));
  Child<QSpinBox>(window, "Edit2")->setValue(0);
  Child<QSpinBox>(window, "Edit4")->setValue(3);
  Child<QCheckBox>(window, "TeThemeCheckBox1")->setChecked(true);
  Child<QSpinBox>(window, "TeThemeSpinEdit1")->setValue(100);
  Child<QLineEdit>(window, "TeThemeEdit1")->setText(QStringLiteral("Pack7"));
  Child<QPushButton>(window, "tbStart")->click();

  ASSERT_TRUE(bench_.waitFor([&] { return bench_.battery().totals().elapsedMs > 1500; }));
  EXPECT_TRUE(Child<QPushButton>(window, "tbStart")->isChecked());
  EXPECT_FALSE(Child<QTableWidget>(window, "TeThemeStringGridList")->isEnabled());
  EXPECT_EQ(Child<QLabel>(window, "StaticText5")->text(), QStringLiteral("12.350"));
  EXPECT_EQ(Child<QLabel>(window, "StaticText11")->text(), QStringLiteral("5.000"));
  EXPECT_GT(Child<QCustomPlot>(window, "iPlotVoltage")->graph(0)->dataCount(), 2);
  // VELDAR_SHOTS_DIR, when set, receives the window mid-discharge and the report, to be looked at.
  const QString shots = qEnvironmentVariable("VELDAR_SHOTS_DIR");
  if (!shots.isEmpty()) window.grab().save(QDir(shots).filePath(QStringLiteral("battery-mid-discharge.png")));

  ASSERT_TRUE(bench_.waitFor([&] { return !bench_.battery().running(); }));
  EXPECT_FALSE(Child<QPushButton>(window, "tbStart")->isChecked());
  // The curves saved to a plot file and loaded back beside themselves: twice the points.
  auto* plot = Child<QCustomPlot>(window, "iPlotVoltage");
  const int points = plot->graph(0)->dataCount();
  const QString plt = dir_.filePath(QStringLiteral("curve.plt"));
  ui::SetNextChosenFile(plt);
  window.SavePlotClick();
  ui::SetNextChosenFile(plt);
  window.LoadPlotClick();
  EXPECT_EQ(plot->graph(0)->dataCount(), 2 * points);
  EXPECT_EQ(plot->graph(1)->dataCount(), 2 * points);
  EXPECT_TRUE(Child<QTableWidget>(window, "TeThemeStringGridList")->isEnabled());
  EXPECT_EQ(Child<QLabel>(window, "StaticText7")->text(), QStringLiteral("00:00:03"));

  TFormBatteryRecorder viewer(language_, bench_.recordsFolder(), nullptr);
  EXPECT_EQ(Child<QComboBox>(viewer, "TeThemeComboBox1")->currentText(), QStringLiteral("Pack7"));
  EXPECT_FALSE(Child<QPushButton>(viewer, "TeThemeButton2")->isEnabled());
  viewer.DisplayClick();
  auto* model = qobject_cast<QSqlTableModel*>(Child<QTableView>(viewer, "DBGrid1")->model());
  ASSERT_NE(model, nullptr);
  const int rows = model->rowCount();
  EXPECT_GE(rows, 27);
  EXPECT_LE(rows, 31);
  // Two rows made equal, then one edited in the grid: only that row changes.
  const int voltage = model->fieldIndex(QStringLiteral("Voltage"));
  const int time = model->fieldIndex(QStringLiteral("CurrentTime"));
  ASSERT_TRUE(model->setData(model->index(1, time), model->index(0, time).data()));
  ASSERT_TRUE(model->setData(model->index(1, voltage), 1.5));
  const QVector<BatteryRecordRow> shown = viewer.shownRows();
  EXPECT_EQ(shown[1].volts, 1.5);
  EXPECT_NEAR(shown[0].volts, 12.35, 0.01);

  const QString pdf = dir_.filePath(QStringLiteral("report.pdf"));
  ui::SetNextChosenFile(pdf);
  viewer.ReportClick();
  EXPECT_GT(QFile(pdf).size(), 1000) << messages_.join(QLatin1Char('\n')).toStdString();
  if (!shots.isEmpty()) QFile::copy(pdf, QDir(shots).filePath(QStringLiteral("battery-report.pdf")));
  for (const char* format : {"TeThemeRadioButton4", "TeThemeRadioButton3"}) {
    Child<QRadioButton>(viewer, format)->setChecked(true);
    const QString file = dir_.filePath(QString::fromLatin1(format));
    ui::SetNextChosenFile(file);
    viewer.ExportClick();
    EXPECT_GT(QFile(file).size(), 100) << format;
  }
}

TEST_F(FormBatteryTest, ThePlotLeavesOutReadingsAboveTheMaximaAndItsToolsZoomMarkAndClear) {
  TFormBattery window(bench_.battery(), language_, bench_.recordsFolder(), nullptr);
  window.show();
  window.setPlotLimits(12.0, 20.0);  // the battery stands at about 12.35 V: no voltage point
  window.AppendLine();
  SetCell(window, 0, 1, QStringLiteral("5"));
  Child<QRadioButton>(window, "radio2")->setChecked(true);
  Child<QLineEdit>(window, "iAnalogOutputVoltageMin")->setText(QStringLiteral("10"));
  Child<QSpinBox>(window, "Edit2")->setValue(0);
  Child<QSpinBox>(window, "Edit4")->setValue(2);
  Child<QPushButton>(window, "tbStart")->click();
  ASSERT_TRUE(bench_.waitFor([&] { return !bench_.battery().running(); }));
  auto* plot = Child<QCustomPlot>(window, "iPlotVoltage");
  EXPECT_EQ(plot->graph(0)->dataCount(), 0);
  EXPECT_GT(plot->graph(1)->dataCount(), 2);

  // Zooming in halves the axes and stops them following the data; resuming fits them again.
  const double span = plot->xAxis->range().size();
  window.plotTool(ui::kToolZoomIn)->click();
  EXPECT_NEAR(plot->xAxis->range().size(), span / 2, span * 1e-9);
  EXPECT_FALSE(window.plotTracking());
  window.plotTool(ui::kToolResumeTracking)->click();
  EXPECT_TRUE(window.plotTracking());
  EXPECT_NEAR(plot->xAxis->range().size(), span, span * 1e-9);
  window.plotTool(ui::kToolXYMarker)->click();
  EXPECT_TRUE(window.markers().markerVisible(3));
  window.plotTool(ui::kToolClearAll)->click();
  EXPECT_EQ(plot->graph(1)->dataCount(), 0);
}

TEST_F(FormBatteryTest, TheListGridKeepsItsUnitThroughUnitChangesImportExportAndAClosedTest) {
  TFormBattery window(bench_.battery(), language_, bench_.recordsFolder(), nullptr);
  window.show();
  auto* unit = Child<QComboBox>(window, "TeThemeComboBox1");
  unit->setCurrentIndex(0);  // milliseconds
  window.AppendLine();
  EXPECT_EQ(Cell(window, 0, 0), QStringLiteral("1000"));
  SetCell(window, 0, 0, QStringLiteral("1500"));
  SetCell(window, 0, 1, QStringLiteral("0"));
  EXPECT_EQ(Cell(window, 0, 1), QStringLiteral("1"));  // a current of 0 becomes 1
  unit->setCurrentIndex(1);
  EXPECT_EQ(Cell(window, 0, 0), QStringLiteral("1.5"));

  // Export, empty the grid, import: the same list.
  window.AppendLine();
  SetCell(window, 1, 0, QStringLiteral("2.25"));
  // 0.3 s shown in hours and a current of 0.00005 A are written as plain decimals, which read back
  // as the numbers they are (exponent text would read as 8.33 h and 5.05 A).
  window.AppendLine();
  SetCell(window, 2, 0, QStringLiteral("0.3"));
  SetCell(window, 2, 1, QStringLiteral("0.00005"));
  unit->setCurrentIndex(3);
  EXPECT_DOUBLE_EQ(ParseNumber(Cell(window, 2, 0)).value_or(0), 0.3 / 3600) << Cell(window, 2, 0).toStdString();
  EXPECT_EQ(window.gridSteps().at(2).Current, 0.00005);
  unit->setCurrentIndex(1);
  EXPECT_EQ(Cell(window, 2, 0), QStringLiteral("0.3"));
  const QVector<DischargeStep> before = window.gridSteps();
  const QString book = dir_.filePath(QStringLiteral("list.xlsx"));
  ui::SetNextChosenFile(book);
  window.ExportClick();
  window.DeleteAllLine();
  ui::SetNextChosenFile(book);
  window.ImportClick();
  EXPECT_EQ(window.gridSteps(), before);
  // A file that is no workbook leaves a message and the grid as it was.
  const QString bad = dir_.filePath(QStringLiteral("bad.xlsx"));
  QFile file(bad);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a workbook");
  file.close();
  ui::SetNextChosenFile(bad);
  window.ImportClick();
  EXPECT_TRUE(messages_.last().startsWith(QStringLiteral("导入失败")));
  EXPECT_EQ(window.gridSteps(), before);

  // Closed mid-test in minutes: the list keeps minutes, as the unit selector does.
  unit->setCurrentIndex(2);
  // The minimum starts empty and is required; what is no plain number below the battery is refused
  // with its reason, and the focus goes to the field.
  auto* minimum = Child<QLineEdit>(window, "iAnalogOutputVoltageMin");
  const struct {
    const char* text;
    const char* reason;
  } refused[] = {{"", "is empty"}, {"abc", "is not a number"}, {"-11", "is not a number"},
                 {"0", "must be above 0 V"}, {"9999999999999999", "is too large"}, {"20", "nothing to discharge"}};
  EXPECT_TRUE(minimum->text().isEmpty());
  for (const auto& c : refused) {
    minimum->setText(QString::fromUtf8(c.text));
    Child<QPushButton>(window, "tbStart")->click();
    EXPECT_TRUE(messages_.last().startsWith(QStringLiteral("Setting Voltage Error! "))) << c.text;
    EXPECT_TRUE(messages_.last().contains(QString::fromUtf8(c.reason))) << messages_.last().toStdString();
    EXPECT_FALSE(bench_.battery().running()) << c.text;
    EXPECT_FALSE(Child<QPushButton>(window, "tbStart")->isChecked());
    EXPECT_TRUE(Child<QTableWidget>(window, "TeThemeStringGridList")->isEnabled());
  }
  Child<QLineEdit>(window, "iAnalogOutputVoltageMin")->setText(QStringLiteral("1"));
  const QVector<DischargeStep> inMinutes = window.gridSteps();
  Child<QPushButton>(window, "tbStart")->click();
  ASSERT_TRUE(bench_.waitFor([&] { return bench_.load().settings().inputOn; }));
  window.reject();
  EXPECT_FALSE(bench_.battery().running());
  EXPECT_EQ(bench_.battery().steps(), inMinutes);
  EXPECT_EQ(window.timeUnit(), 2);
  ASSERT_TRUE(bench_.waitFor([&] { return !bench_.load().settings().inputOn; }));
}

// The load's own protection is on unless this user switched it off, and stays as the user left it;
// a time end beyond the load-on timer's range is said.
TEST_F(FormBatteryTest, TheLoadsProtectionIsOnByDefaultAndRememberedPerUser) {
  for (const bool on : {true, false, true}) {
    TFormBattery window(bench_.battery(), language_, bench_.recordsFolder(), nullptr);
    auto* net = Child<QCheckBox>(window, "cbSafetyNet");
    EXPECT_EQ(net->isChecked(), on);
    EXPECT_EQ(window.settings().safetyNet, on);
    net->setChecked(!on);
  }
  TFormBattery window(bench_.battery(), language_, bench_.recordsFolder(), nullptr);
  window.show();
  window.AppendLine();
  Child<QCheckBox>(window, "cbSafetyNet")->setChecked(true);
  Child<QRadioButton>(window, "radio2")->setChecked(true);
  Child<QSpinBox>(window, "Edit5")->setValue(20);
  Child<QLineEdit>(window, "iAnalogOutputVoltageMin")->setText(QStringLiteral("10"));
  Child<QPushButton>(window, "tbStart")->click();
  ASSERT_TRUE(bench_.waitFor([&] { return bench_.load().settings().inputOn; }));
  EXPECT_TRUE(Child<QLabel>(window, "StaticTextNotice")->text().contains(QStringLiteral("cannot cover the time limit 20:03:00")))
      << Child<QLabel>(window, "StaticTextNotice")->text().toStdString();
  EXPECT_FALSE(bench_.load().settings().loadOnTimerEnabled);
  EXPECT_NEAR(bench_.load().settings().batteryMinVoltage, 9.8, 1e-6);
  Child<QPushButton>(window, "tbStart")->click();  // stop
  window.reject();
}

// An empty cell starts a test as 1 and closes an idle window as 0.
TEST_F(FormBatteryTest, EmptyListCellsStartATestAsOneAndCloseAsZero) {
  TFormBattery window(bench_.battery(), language_, bench_.recordsFolder(), nullptr);
  window.show();
  window.AppendLine();
  auto* grid = Child<QTableWidget>(window, "TeThemeStringGridList");
  window.AppendLine();
  {
    const QSignalBlocker quiet(grid);
    grid->item(1, 0)->setText(QString());
    grid->item(1, 1)->setText(QString());
  }
  Child<QLineEdit>(window, "iAnalogOutputVoltageMin")->setText(QStringLiteral("1"));
  Child<QPushButton>(window, "tbStart")->click();
  ASSERT_TRUE(bench_.battery().running());
  EXPECT_EQ(Cell(window, 1, 0), QStringLiteral("1"));
  EXPECT_EQ(Cell(window, 1, 1), QStringLiteral("1"));
  EXPECT_EQ(bench_.battery().steps().at(1), (DischargeStep{1, 1}));
  Child<QPushButton>(window, "tbStart")->click();  // stop
  ASSERT_FALSE(bench_.battery().running());
  {
    const QSignalBlocker quiet(grid);
    grid->item(1, 1)->setText(QString());
  }
  window.reject();
  EXPECT_EQ(Cell(window, 1, 1), QStringLiteral("0"));
  EXPECT_EQ(bench_.battery().steps().at(1).Current, 0);
  ASSERT_TRUE(bench_.waitFor([&] { return !bench_.load().settings().inputOn; }));
}

TEST_F(FormBatteryTest, OffersToContinueAnInterruptedDischargeOrClosesIt) {
  for (const bool continueIt : {true, false}) {
    const QString path = RecordsFilePath(bench_.recordsFolder(), QStringLiteral("Sample1"));
    {
      BatteryRecordsWriter writer;  // a discharge that stopped at 0.5 Ah when its process died
      QString error;
      ASSERT_TRUE(writer.Open(path, error)) << error.toStdString();
      BatteryRunInfo run;
      run.mode = QStringLiteral("CC");
      ASSERT_TRUE(writer.BeginRun(run, QDateTime::currentDateTime(), error)) << error.toStdString();
      run.totals = {0.5, 6.0, 150000};
      ASSERT_TRUE(writer.Commit(run, error)) << error.toStdString();
    }
    TFormBattery window(bench_.battery(), language_, bench_.recordsFolder(), nullptr);
    int asked = 0;
    window.setResumeChooser([&](const BatteryRunInfo& run) {
      ++asked;
      EXPECT_DOUBLE_EQ(run.totals.ampereHours, 0.5);
      return continueIt;
    });
    window.show();
    window.AppendLine();
    Child<QCheckBox>(window, "TeThemeCheckBox1")->setChecked(true);
    Child<QLineEdit>(window, "iAnalogOutputVoltageMin")->setText(QStringLiteral("10"));
    Child<QPushButton>(window, "tbStart")->click();
    ASSERT_TRUE(bench_.waitFor([&] { return bench_.battery().totals().elapsedMs > 0; }));
    Child<QPushButton>(window, "tbStart")->click();  // Stop
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(bench_.battery().totals().ampereHours >= 0.5, continueIt);
    EXPECT_FALSE(FindInterruptedRun(path).has_value()) << continueIt;
    window.reject();
  }
}

}  // namespace
}  // namespace veldar
