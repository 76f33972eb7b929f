// The battery window and the battery records viewer on real widgets (offscreen), bound to a
// discharge of a simulated battery: the settings reach the controller, the displays and the plot
// follow the readings, the list grid keeps its unit, and the records go to the viewer, the report
// and the exports.
#include "app/core/text_helpers.h"
#include "app/battery/recorder_owner.h"
#include "app/records/recorder_name.h"
#include "app/ui/battery_report.h"
#include "app/ui/question_box.h"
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
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSettings>
#include <QItemSelectionModel>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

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
  auto* grid = Child<QTableView>(viewer, "DBGrid1");
  auto* model = grid->model();
  const int rows = model->rowCount();
  EXPECT_GE(rows, 27);
  EXPECT_LE(rows, 31);
  // Two rows made equal, then one edited in the grid: only that row changes, in the file too.
  enum { kTime = 2, kVoltage = 3 };
  ASSERT_TRUE(model->setData(model->index(1, kTime), model->index(0, kTime).data(Qt::EditRole), Qt::EditRole));
  ASSERT_TRUE(model->setData(model->index(1, kVoltage), QStringLiteral("1.5"), Qt::EditRole));
  EXPECT_FALSE(model->setData(model->index(1, kVoltage), QStringLiteral("abc"), Qt::EditRole));
  EXPECT_FALSE(model->flags(model->index(1, 0)) & Qt::ItemIsEditable);  // the key
  {
    RecordsDatabase file;
    QString error;
    ASSERT_TRUE(file.Open(RecordsFilePath(bench_.recordsFolder(), QStringLiteral("Pack7")), error));
    const auto shown = ReadBatteryRecords(file.db(), {}, error);
    ASSERT_TRUE(shown.has_value()) << error.toStdString();
    EXPECT_EQ((*shown)[1].volts, 1.5);
    EXPECT_EQ((*shown)[1].time, (*shown)[0].time);
    EXPECT_NEAR((*shown)[0].volts, 12.35, 0.01);
  }
  EXPECT_EQ(model->index(1, kVoltage).data().toString(), QStringLiteral("1.5"));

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

// Two runs in one recorder, the first continued after a crash: the report covers the runs of the
// rows picked (the last run shown when none is), each with its own summary, and the first run's
// curve is cut and marked where nobody watched it.
TEST_F(FormBatteryTest, TheReportCoversThePickedRunsAndShowsTheTimeNotWatched) {
  const QString folder = dir_.filePath(QStringLiteral("BatteryRecorder"));
  const QString path = RecordsFilePath(folder, QStringLiteral("Shelf"));
  {
    BatteryRecordsWriter writer;
    QString error;
    ASSERT_TRUE(writer.Open(path, error)) << error.toStdString();
    const QDateTime t0(QDate(2026, 3, 1), QTime(8, 0));
    BatteryRunInfo first, second;
    first.started = second.started = t0;
    first.endCondition = second.endCondition = QStringLiteral("SafetyVoltage");
    auto append = [&](BatteryRunInfo& run, int from, int count, double startVolts) {
      for (int i = from; i < from + count; ++i) {
        run.totals.ampereHours = i * 2.0 / 3600;
        writer.Append({t0.addSecs(i), startVolts - i * 0.001, 2.0, QString::number(run.totals.ampereHours, 'f', 4), 0});
      }
      ASSERT_TRUE(writer.Commit(run, error)) << error.toStdString();
    };
    ASSERT_TRUE(writer.BeginRun(first, t0, error));
    append(first, 0, 600, 12.6);
    ASSERT_TRUE(writer.BeginRun(first, t0.addSecs(900), error));  // five minutes not watched
    append(first, 900, 600, 12.0);
    ASSERT_TRUE(writer.EndRun(first, QStringLiteral("minimum voltage reached"), error));
    ASSERT_TRUE(writer.BeginRun(second, t0.addSecs(3600), error));
    append(second, 0, 300, 13.0);
    ASSERT_TRUE(writer.EndRun(second, QStringLiteral("time limit reached"), error));
  }
  TFormBatteryRecorder viewer(language_, folder, nullptr);
  viewer.DisplayClick();
  auto* grid = Child<QTableView>(viewer, "DBGrid1");
  EXPECT_EQ(viewer.reportedRuns(), QVector<qint64>{2});  // none picked: the last run shown
  grid->selectRow(5);
  EXPECT_EQ(viewer.reportedRuns(), QVector<qint64>{1});
  grid->selectionModel()->select(grid->model()->index(1300, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_EQ(viewer.reportedRuns(), (QVector<qint64>{1, 2}));
  grid->selectRow(5);

  const QString pdf = dir_.filePath(QStringLiteral("shelf.pdf"));
  ui::SetNextChosenFile(pdf);
  viewer.ReportClick();
  ASSERT_GT(QFile(pdf).size(), 1000) << messages_.join(QLatin1Char('\n')).toStdString();
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  if (text.waitForFinished(30000) && text.exitStatus() == QProcess::NormalExit && text.exitCode() == 0) {
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(words.contains(QStringLiteral("Run 1"))) << words.toStdString();
    EXPECT_FALSE(words.contains(QStringLiteral("Run 2")));
    EXPECT_TRUE(words.contains(QStringLiteral("Not watched")));
    EXPECT_TRUE(words.contains(QStringLiteral("minimum voltage reached")));
    EXPECT_FALSE(words.contains(QStringLiteral("time limit reached")));
  }

  // The picture: the curve against time is cut and the time not watched marked in orange.
  RecordsDatabase file;
  QString error;
  ASSERT_TRUE(file.Open(path, error));
  const QVector<BatteryRunInfo> runs = ReadBatteryRuns(file.db(), error);
  ASSERT_EQ(runs.size(), 2);
  BatteryCurve curve;
  ASSERT_TRUE(ReadBatteryCurve(file.db(), runs[0], 1000, 60, curve, error)) << error.toStdString();
  ASSERT_EQ(curve.stretches.size(), 2);
  const QImage byTime = ui::BatteryCurveImage(curve, false);
  int marked = 0;
  for (int y = 0; y < byTime.height(); y += 4)
    for (int x = 0; x < byTime.width(); x += 4)
      if (const QColor c = byTime.pixelColor(x, y); c.red() > 240 && c.green() > 200 && c.red() - c.blue() >= 25)
        ++marked;  // the band's light orange, not the red curve's edges
  EXPECT_GT(marked, 1000);
  const QString shots = qEnvironmentVariable("VELDAR_SHOTS_DIR");
  if (!shots.isEmpty()) {
    byTime.save(QDir(shots).filePath(QStringLiteral("battery-gap-by-time.png")));
    ui::BatteryCurveImage(curve, true).save(QDir(shots).filePath(QStringLiteral("battery-gap-by-charge.png")));
    QFile::copy(pdf, QDir(shots).filePath(QStringLiteral("battery-gap-report.pdf")));
  }
}

// A table whose discharge is still being written is not deleted; once its writer is gone, the table
// goes with its owner lock.
TEST_F(FormBatteryTest, DeleteTableLeavesALiveRecorderAloneAndTakesAnEndedOneWithItsOwnerLock) {
  const QString folder = dir_.filePath(QStringLiteral("BatteryRecorder"));
  const QString path = RecordsFilePath(folder, QStringLiteral("Rig2"));
  {
    BatteryRecordsWriter writer;
    QString error;
    ASSERT_TRUE(writer.Open(path, error)) << error.toStdString();
  }
  auto owner = std::make_unique<RecorderOwner>();
  QString error;
  ASSERT_TRUE(owner->Acquire(path, QStringLiteral("COM3"), error)) << error.toStdString();
  TFormBatteryRecorder viewer(language_, folder, nullptr);
  ui::SetNextAnswer(true);
  viewer.DeleteTableClick();
  EXPECT_TRUE(QFile::exists(path));
  ASSERT_FALSE(messages_.isEmpty());
  EXPECT_TRUE(messages_.back().contains(QStringLiteral("COM3"))) << messages_.back().toStdString();

  owner.reset();
  ASSERT_TRUE(QFile::exists(path + QStringLiteral(".owner")));
  ui::SetNextAnswer(true);
  viewer.DeleteTableClick();
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_FALSE(QFile::exists(path + QStringLiteral(".owner")));
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << QDir(folder).entryList(QDir::Files).join(' ').toStdString();
  EXPECT_EQ(Child<QComboBox>(viewer, "TeThemeComboBox1")->count(), 0);
}

// Minimizing the battery window minimizes the application; restoring the application brings the
// battery window back.
TEST_F(FormBatteryTest, MinimizingTheWindowMinimizesTheApplicationAndItComesBackWithIt) {
  QMainWindow main;
  main.show();
  TFormBattery window(bench_.battery(), language_, bench_.recordsFolder(), &main);
  window.show();
  QApplication::processEvents();
  window.setWindowState(window.windowState() | Qt::WindowMinimized);
  QApplication::processEvents();
  EXPECT_TRUE(main.isMinimized());
  main.setWindowState(main.windowState() & ~Qt::WindowMinimized);
  QApplication::processEvents();
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isVisible());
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

  // A typed cell takes digits and one point only: "5e-05" would have read as 5.05 A.
  auto* grid = Child<QTableWidget>(window, "TeThemeStringGridList");
  grid->setCurrentCell(0, 1);
  grid->editItem(grid->item(0, 1));
  auto* editor = grid->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("-5e-0.5.5"));
  EXPECT_EQ(editor->text(), QStringLiteral("50.55"));
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(Cell(window, 0, 1), QStringLiteral("1"));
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

// The internal resistance every N minutes: the interval stays as this user left it; a discharge
// lists each measurement as it comes, and the report and the export carry the series.
TEST_F(FormBatteryTest, MeasuresTheInternalResistanceEveryNMinutesAndListsReportsAndExportsTheSeries) {
  for (const double minutes : {0.0, 2.5}) {
    TFormBattery window(bench_.battery(), language_, bench_.recordsFolder(), nullptr);
    auto* every = Child<QDoubleSpinBox>(window, "edDcirEvery");
    EXPECT_EQ(every->value(), minutes);
    every->setValue(2.5);
  }
  TFormBattery window(bench_.battery(), language_, bench_.recordsFolder(), nullptr);
  window.show();
  window.AppendLine();
  SetCell(window, 0, 1, QStringLiteral("4"));
  Child<QRadioButton>(window, "radio2")->setChecked(true);
  Child<QLineEdit>(window, "iAnalogOutputVoltageMin")->setText(QStringLiteral("10"));
  Child<QSpinBox>(window, "Edit2")->setValue(0);
  Child<QSpinBox>(window, "Edit4")->setValue(12);
  Child<QCheckBox>(window, "cbInternalResistance")->setChecked(true);
  Child<QDoubleSpinBox>(window, "edDcirEvery")->setValue(0.1);  // at start and at 6 s
  EXPECT_EQ(window.settings().resistanceEveryMinutes, 0.1);
  Child<QCheckBox>(window, "TeThemeCheckBox1")->setChecked(true);
  Child<QSpinBox>(window, "TeThemeSpinEdit1")->setValue(200);
  Child<QLineEdit>(window, "TeThemeEdit1")->setText(QStringLiteral("Dcir"));
  Child<QPushButton>(window, "tbStart")->click();
  EXPECT_FALSE(Child<QDoubleSpinBox>(window, "edDcirEvery")->isEnabled());
  ASSERT_TRUE(bench_.waitFor([&] { return !bench_.battery().running(); }));
  EXPECT_EQ(bench_.battery().lastEnd(), BatteryEnd::TimeLimit) << bench_.battery().message().toStdString();
  auto* series = Child<QTableWidget>(window, "tbDcirSeries");
  ASSERT_EQ(series->rowCount(), 2);
  EXPECT_TRUE(series->isVisible());
  const QString shots = qEnvironmentVariable("VELDAR_SHOTS_DIR");
  if (!shots.isEmpty()) window.grab().save(QDir(shots).filePath(QStringLiteral("battery-resistance-series.png")));
  for (int row = 0; row < 2; ++row) EXPECT_NEAR(ParseNumber(series->item(row, 2)->text()).value_or(0), 50, 3) << row;
  EXPECT_EQ(series->item(1, 0)->text().left(7), QStringLiteral("00:00:0"));
  // The display shows the latest measurement.
  EXPECT_TRUE(Child<QLabel>(window, "StaticTextDcir")->text().startsWith(series->item(1, 2)->text()));
  EXPECT_EQ(bench_.load().settings().setpoints[0], 4.0) << "back at the discharge current";

  TFormBatteryRecorder viewer(language_, bench_.recordsFolder(), nullptr);
  viewer.DisplayClick();
  Child<QRadioButton>(viewer, "TeThemeRadioButton3")->setChecked(true);
  const QString exported = dir_.filePath(QStringLiteral("dcir.txt"));
  ui::SetNextChosenFile(exported);
  viewer.ExportClick();
  QFile beside(dir_.filePath(QStringLiteral("dcir-resistance.txt")));
  ASSERT_TRUE(beside.open(QIODevice::ReadOnly)) << messages_.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(QString::fromUtf8(beside.readAll()).count(QStringLiteral("\r\n")), 3);
  const QString pdf = dir_.filePath(QStringLiteral("dcir.pdf"));
  ui::SetNextChosenFile(pdf);
  viewer.ReportClick();
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  if (text.waitForFinished(30000) && text.exitStatus() == QProcess::NormalExit && text.exitCode() == 0) {
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Internal resistance during the discharge")));
  }
  Child<QDoubleSpinBox>(window, "edDcirEvery")->setValue(0);  // as the other tests expect it
  window.reject();
}

}  // namespace
}  // namespace veldar
