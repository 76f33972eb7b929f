// The QuickSet and Program pages on the real main window against a simulated load on a
// pseudo-terminal: AllParam.Par at start and close (with the GO/NG table and the battery list it
// carries), a sweep run, a transient and a list run.
// With VELDAR_SHOT_DIR set, each run is also grabbed into that folder as a PNG.
#include "app/sequencers/parameter_file.h"
#include "app/ui/file_chooser.h"
#include "app/ui/form_main.h"
#include "app/ui/instrument_widgets.h"
#include "app/ui/message_box.h"
#include "tests/app/ui/window_fixture.h"

#include <qcustomplot.h>

#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>

using namespace veldar;
using namespace veldar::ui;
using namespace veldar::testing;

namespace {

constexpr int kWait = 20000;

// What the operator prepared: CC hot key 1, a CC transient and a CC sweep.
ParameterFileContents prepared() {
  ParameterFileContents contents;
  TModeParams cc = contents.block.Mode(kModeCc);
  cc.setHotKey(0, 1.5);
  cc.setTran(0, {1, 3, 0.5, 0.5});
  cc.setField(ModeField::SweepStart, 1);
  cc.setField(ModeField::SweepStop, 2);
  cc.setField(ModeField::SweepStep, 0.5);
  cc.setField(ModeField::SweepDelay, 2);
  contents.block.setMode(kModeCc, cc);
  contents.lists[kModeCc] = {{1, 0.5}, {2, 0.5}, {2.5, 0.5}};
  // The GO/NG table and the battery list travel in the same file.
  contents.goNgSteps = {GoNgStep{2, 1.0, false, 2, 1.05, 0.95, 0.5}, GoNgStep{1, 30, true, 1, 30.5, 29.5, 1}};
  contents.batterySteps = {{2.5, 10}, {1.5, 20}};
  contents.block.setBatteryRepeat(1);
  contents.block.setBatteryTimeUnit(2);
  return contents;
}

}  // namespace

class SequencerPagesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    messages_.clear();
    SetMessageRecorder([this](const QString& text) { messages_ << text; });
    data_ = std::make_unique<DataDir>();
    QString error;
    QVERIFY(SaveParamFile(data_->file(QString::fromLatin1(kAllParamFileName)), prepared(), error));
    load_ = simulatedLoad(data_->file("load-COM1"), "VL150");
    data_->mapPorts({{1, data_->file("load-COM1")}});
    window_ = startedWindow(*data_);
    window_->resize(1280, 860);
    QTRY_VERIFY_WITH_TIMEOUT(toggle("iSwitchToggleCtrl")->isChecked() && window_->currentModel().maxCurrent > 0, kWait);
  }
  void cleanup() {
    window_.reset();
    load_.reset();
    data_.reset();
    SetMessageRecorder({});
  }

  void theLastParametersAreShownAndSavedAtClose() {
    QCOMPARE(button("tbFastKey1")->text(), QStringLiteral("1.5A"));
    QVERIFY(button("sbTran1")->text().contains(QStringLiteral("0.5000S")));
    QCOMPARE(field("iAnalogOutputEnd")->value(), 2.0);
    QCOMPARE(grid()->rowCount(), 3);
    QCOMPARE(window_->goNg().steps(), prepared().goNgSteps);
    QCOMPARE(window_->findChild<QTableWidget*>("TeThemeStringGridGoNg")->rowCount(), 2);
    // A changed sweep Stop is what the close writes back.
    field("iAnalogOutputEnd")->setValue(1.5);
    const QString path = data_->file(QString::fromLatin1(kAllParamFileName));
    window_->close();
    ParameterFileContents saved;
    QString error;
    QCOMPARE(LoadParamFile(path, saved, error), ParamLoadResult::Loaded);
    QCOMPARE(saved.block.modeField(kModeCc, ModeField::SweepStop), 1.5);
    QCOMPARE(saved.lists[kModeCc].size(), 3);
    QCOMPARE(saved.goNgSteps, prepared().goNgSteps);
    QCOMPARE(saved.batterySteps, prepared().batterySteps);
    QCOMPARE(saved.block.BatteryRepeat(), 1);
    QCOMPARE(saved.block.BatteryTimeUnit(), 2);
    QVERIFY(messages_.isEmpty());
  }

  void aSweepRunsToItsStopValue() {
    button("sbRunOption")->click();
    QVERIFY(button("sbRunOption")->isChecked());
    QVERIFY(window_->findChild<QWidget*>("PanelScan")->isVisible());
    QVERIFY(!window_->findChild<QWidget*>("TeThemePageControl")->isEnabled());  // the run lock-out
    QTRY_COMPARE_WITH_TIMEOUT(load_->snapshot().settings.setpoints[kModeCc], 1.5, kWait);
    shot("quickset_sweep");
    QTRY_VERIFY_WITH_TIMEOUT(!button("sbRunOption")->isChecked(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(load_->snapshot().settings.setpoints[kModeCc], 2.0, kWait);
    QVERIFY(window_->findChild<QWidget*>("TeThemePageControl")->isEnabled());
  }

  void aTransientKeyRunsTheSquareWaveUntilClickedAgain() {
    toggle("iSwitchToggleRun")->click();
    QTRY_VERIFY_WITH_TIMEOUT(load_->snapshot().settings.inputOn, kWait);
    button("sbTran1")->click();
    QTRY_VERIFY_WITH_TIMEOUT(load_->snapshot().settings.runMode == loadsim::RunMode::Transient, kWait);
    QVERIFY(!button("sbTran2")->isVisible() && !button("sbTran3")->isVisible());
    QVERIFY(!window_->findChild<QWidget*>("TeThemeGroupBoxHotKey")->isEnabled());
    // A few periods of the square wave on the current plot.
    QTest::qWait(3000);
    shot("quickset_transient");
    button("sbTran1")->click();
    QTRY_VERIFY_WITH_TIMEOUT(load_->snapshot().settings.runMode == loadsim::RunMode::Normal, kWait);
    QVERIFY(button("sbTran2")->isVisible());
    QVERIFY(window_->findChild<QWidget*>("TeThemeGroupBoxHotKey")->isEnabled());
  }

  void aListRunsFromTheProgramPage() {
    window_->findChild<QTabWidget*>("TeThemePageControl")->setCurrentIndex(1);
    grid()->setCurrentCell(2, 1);
    window_->findChild<QMenu*>("PopupMenuList")->findChild<QAction*>("MenuListItemAppend")->trigger();
    QCOMPARE(grid()->rowCount(), 4);
    grid()->item(3, 1)->setText(QStringLiteral("99999"));  // clamped to the mode's maximum
    QCOMPARE(grid()->item(3, 1)->text().toDouble(), window_->currentModel().maxCurrent);
    grid()->item(3, 1)->setText(QStringLiteral("3"));
    grid()->item(3, 2)->setText(QStringLiteral("0.2"));  // under the half-second floor
    QCOMPARE(grid()->item(3, 2)->text(), QStringLiteral("0.5"));
    button("sbRunProgram")->click();
    QVERIFY(window_->findChild<QWidget*>("Panel2")->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(load_->snapshot().settings.setpoints[kModeCc], 2.0, kWait);
    shot("program_list");
    QTRY_VERIFY_WITH_TIMEOUT(!window_->findChild<QWidget*>("Panel2")->isVisible(), kWait);
    QCOMPARE(load_->snapshot().settings.setpoints[kModeCc], 3.0);
    QVERIFY(button("sbRunProgram")->isVisible());
  }

  void setValueDialogsStoreTheirValuesWithoutStartingAnything() {
    answerDialog("TFormFastKey", {{"iAnalogOutputValue", 2.5}});
    window_->findChild<QAction*>("MenuItemFastKey")->trigger();
    QCOMPARE(button("tbFastKey1")->text(), QStringLiteral("2.500A"));
    answerDialog("TFormTranKey", {{"iAnalogOutputStart", 2}, {"iAnalogOutputDelayStart", 9}, {"iAnalogOutputEnd", 4},
                                  {"iAnalogOutputDelayEnd", 0.0001}});
    window_->findChild<QAction*>("TranKeyMenuItemSetValue")->trigger();
    // Widths held to 0.002..6.5 s in CC.
    QVERIFY2(button("sbTran1")->text().endsWith(QStringLiteral("6.5000S     4.000A   0.0020S")),
             qPrintable(button("sbTran1")->text()));
    QVERIFY(load_->snapshot().settings.runMode == loadsim::RunMode::Normal);
    // The next refresh writes the hot key's shortest form.
    window_->ShowMode(kModeCc);
    QCOMPARE(button("tbFastKey1")->text(), QStringLiteral("2.5A"));
  }

  // Numbers that plain decimal text keeps and exponent text would not: a plain start and close
  // writes AllParam.Par back byte for byte.
  void aPlainStartAndCloseKeepsAllParamByteForByte() {
    window_->close();
    window_.reset();
    ParameterFileContents contents = prepared();
    contents.lists[kModeCc] = {{2, 0.00005}};
    contents.goNgSteps = {GoNgStep{2, 1.0, false, 2, 9e-05, 1e-05, 0.5}};
    const QString path = data_->file(QString::fromLatin1(kAllParamFileName));
    QString error;
    QVERIFY(SaveParamFile(path, contents, error));
    const QByteArray before = fileBytes(path);
    window_ = startedWindow(*data_);
    QTRY_VERIFY_WITH_TIMEOUT(window_->currentModel().maxCurrent > 0, kWait);
    QCOMPARE(grid()->item(0, 2)->text(), QStringLiteral("0.00005"));
    window_->close();
    QCOMPARE(fileBytes(path), before);
  }

  // Before a model is identified the display precision is 0: what is typed is stored whole all the
  // same, and only the caption is rounded.
  void theHotKeyDialogStoresWhatIsTypedNotWhatIsShown() {
    window_->close();
    window_.reset();
    load_.reset();  // no load: the model stays unidentified
    window_ = startedWindow(*data_);
    QCOMPARE(window_->currentModel().precision, 0);
    typeIntoDialog("TFormFastKey", "iAnalogOutputValue", QStringLiteral("2.5"));
    window_->findChild<QAction*>("MenuItemFastKey")->trigger();
    QVERIFY(!button("tbFastKey1")->text().contains(QLatin1Char('.')));  // shown with 0 decimals
    window_->ShowMode(kModeCc);
    QCOMPARE(button("tbFastKey1")->text(), QStringLiteral("2.5A"));
    typeIntoDialog("TFormTranKey", "iAnalogOutputStart", QStringLiteral("1.25"));
    window_->findChild<QAction*>("TranKeyMenuItemSetValue")->trigger();
    window_->close();
    ParameterFileContents saved;
    QString error;
    QCOMPARE(LoadParamFile(data_->file(QString::fromLatin1(kAllParamFileName)), saved, error), ParamLoadResult::Loaded);
    QCOMPARE(saved.block.Mode(kModeCc).HotKey(0), 2.5);
    QCOMPARE(saved.block.Mode(kModeCc).Tran(0).LevelA, 1.25);
  }

  // The scan panel shows only while a run goes on or for a moment after a hand step.
  void theScanPanelHidesAtOnceAfterStopAndARefusedRun() {
    auto* panel = window_->findChild<QWidget*>("PanelScan");
    button("sbRunOption")->click();
    QVERIFY(panel->isVisible());
    button("QuickSetStop")->click();
    QVERIFY(!panel->isVisible());
    QTest::qWait(100);
    QVERIFY(!panel->isVisible());
    toggle("iSwitchToggleCtrl")->setChecked(false);  // as the front panel took control
    button("sbRunOption")->click();
    QCOMPARE(messages_.size(), 1);  // #38
    QVERIFY(!panel->isVisible());
    QTest::qWait(100);
    QVERIFY(!panel->isVisible());
    // A hand step still shows its point for a moment.
    toggle("iSwitchToggleCtrl")->setChecked(true);
    button("sbStepOption")->click();
    QVERIFY(panel->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), kWait);
  }

  // Pasted cells keep the rules of typed ones; the cell editor takes digits and one point only.
  void pastedAndTypedListCellsPassTheSameRules() {
    window_->findChild<QTabWidget*>("TeThemePageControl")->setCurrentIndex(1);
    QTableWidget* list = grid();
    QApplication::clipboard()->setText(QStringLiteral("99999\t0.2\n0.00005\t3600"));
    list->clearSelection();
    list->setCurrentCell(0, 1);
    window_->findChild<QMenu*>("PopupMenuList")->findChild<QAction*>("MenuItemListItemPaustSel")->trigger();
    QCOMPARE(list->item(0, 1)->text().toDouble(), window_->currentModel().maxCurrent);  // the mode's maximum
    QCOMPARE(list->item(0, 2)->text(), QStringLiteral("0.5"));                         // the half-second floor
    QCOMPARE(list->item(1, 1)->text(), QStringLiteral("0.00005"));
    QCOMPARE(list->item(1, 2)->text(), QStringLiteral("3600"));

    list->setCurrentCell(2, 2);
    list->editItem(list->item(2, 2));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("-abc7.5.5e"));
    QCOMPARE(editor->text(), QStringLiteral("7.55"));
    QTest::keyClick(editor, Qt::Key_Return);  // the cell takes the text once the editor closes
    QTRY_COMPARE_WITH_TIMEOUT(list->item(2, 2)->text(), QStringLiteral("7.55"), kWait);
  }

  // A page tab clicked puts the list's hand steps back to the first step.
  void aPageTabClickStartsTheHandStepsAgain() {
    auto* pages = window_->findChild<QTabWidget*>("TeThemePageControl");
    pages->setCurrentIndex(1);
    button("sbStepProgram")->click();
    QTRY_COMPARE_WITH_TIMEOUT(load_->snapshot().settings.setpoints[kModeCc], 1.0, kWait);
    button("sbStepProgram")->click();
    QTRY_COMPARE_WITH_TIMEOUT(load_->snapshot().settings.setpoints[kModeCc], 2.0, kWait);
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
    button("sbStepProgram")->click();
    QTRY_COMPARE_WITH_TIMEOUT(load_->snapshot().settings.setpoints[kModeCc], 1.0, kWait);
  }

  void theListMenuFillsCopiesPastesAndAppendsRows() {
    window_->findChild<QTabWidget*>("TeThemePageControl")->setCurrentIndex(1);
    QTableWidget* list = grid();
    const auto action = [this](const char* name) {
      window_->findChild<QMenu*>("PopupMenuList")->findChild<QAction*>(name)->trigger();
    };
    // Fill of the time column with 0.1 writes the half-second floor.
    list->setRangeSelected(QTableWidgetSelectionRange(0, 2, 2, 2), true);
    answerDialog("TFormFixedSelect", {{"iAnalogOutputFixed", 0.1}});
    action("MenuListItemFixedby");
    for (int row = 0; row < 3; ++row) QCOMPARE(list->item(row, 2)->text(), QStringLiteral("0.5"));
    // Rows 2 and 3 copied as tab-separated text, pasted over row 1, appended at the end.
    list->clearSelection();
    list->setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 2), true);
    action("MenuItemListItemCopySel");
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("2\t0.5\n2.5\t0.5"));
    action("MenuItemListItemAppendSel");
    QCOMPARE(list->rowCount(), 5);
    QCOMPARE(list->item(4, 1)->text(), QStringLiteral("2.5"));
    list->clearSelection();
    list->setCurrentCell(0, 1);
    action("MenuItemListItemPaustSel");
    QCOMPARE(list->item(0, 1)->text(), QStringLiteral("2"));
    QCOMPARE(list->item(1, 1)->text(), QStringLiteral("2.5"));
    // What the grid shows is what a save writes.
    SetNextChosenFile(data_->file("edited.Par"));
    window_->findChild<QAbstractButton*>("tbSave")->click();
    ParameterFileContents saved;
    QString error;
    QCOMPARE(LoadParamFile(data_->file("edited.Par"), saved, error), ParamLoadResult::Loaded);
    QCOMPARE(saved.lists[kModeCc].size(), 5);
    QCOMPARE(saved.lists[kModeCc][0], (TListStep{2, 0.5}));
    QCOMPARE(saved.lists[kModeCc][4], (TListStep{2.5, 0.5}));
  }

 private:
  // Once the modal dialog `name` is up, sets its fields and closes it with Ok.
  void answerDialog(const char* name, QList<QPair<const char*, double>> values) {
    QTimer::singleShot(0, this, [name, values] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (!dialog || dialog->objectName() != QLatin1String(name)) continue;
        for (const auto& [field, value] : values) dialog->findChild<QDoubleSpinBox*>(field)->setValue(value);
        dialog->findChild<QPushButton*>("TeThemeButtonOk")->click();
      }
    });
  }
  // Once the modal dialog `name` is up, types `text` into its field `field` and closes it with Ok.
  void typeIntoDialog(const char* name, const char* field, const QString& text) {
    QTimer::singleShot(0, this, [name, field, text] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (!dialog || dialog->objectName() != QLatin1String(name)) continue;
        auto* spin = dialog->findChild<QDoubleSpinBox*>(field);
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, text);
        dialog->findChild<QPushButton*>("TeThemeButtonOk")->click();
      }
    });
  }
  static QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  void shot(const char* name) {
    const QByteArray folder = qgetenv("VELDAR_SHOT_DIR");
    if (folder.isEmpty()) return;
    for (QCustomPlot* plot : window_->findChildren<QCustomPlot*>()) plot->replot();
    window_->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
  }
  QPushButton* button(const char* name) const { return window_->findChild<QPushButton*>(name); }
  QDoubleSpinBox* field(const char* name) const { return window_->findChild<QDoubleSpinBox*>(name); }
  QTableWidget* grid() const { return window_->findChild<QTableWidget*>("TeThemeStringGridList"); }
  ToggleSwitch* toggle(const char* name) const { return window_->findChild<ToggleSwitch*>(name); }

  QStringList messages_;
  std::unique_ptr<DataDir> data_;
  std::unique_ptr<loadsim::SimulatedPort> load_;
  std::unique_ptr<TFormMain> window_;
};

QTEST_MAIN(SequencerPagesTest)
#include "sequencer_pages_test.moc"
