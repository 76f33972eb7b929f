// The run lock-out on the main window's real widgets, against a simulated load on a pseudo-terminal:
// while a GO/NG run, a GO/NG step, a sweep or a list program runs, every control it locks stays
// disabled however many answers come in, and all come back when it ends; Stop and Pause of a GO/NG
// run stay within reach in both views; during a GO/NG run a parameter file, a GO/NG table file, a
// table edit and a row delete are refused, and the run judges and records what an untouched run
// does.
#include "app/core/program_directory.h"
#include "app/gong/gong_table_file.h"
#include "app/sequencers/parameter_file.h"
#include "app/ui/form_main.h"
#include "app/ui/form_main_sequencers.h"
#include "app/ui/gong_grid.h"
#include "app/ui/gong_page.h"
#include "app/ui/message_box.h"
#include "tests/app/ui/window_fixture.h"

#include <QAction>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace veldar;
using namespace veldar::ui;
using namespace veldar::testing;

namespace {

constexpr int kWait = 20000;

// Every control a running procedure locks, as the operator reaches it.
constexpr const char* kLockedWidgets[] = {
    "iSwitchToggleCtrl", "iSwitchToggleRun", "iSwitchShort", "iSwitchToggleLocal", "iSwitchToggleRemoteMeasure",
    "sbCC", "sbCV", "sbCR", "sbCW", "iKnobVoltage", "tbConfig", "tbOpen", "tbBattery", "TeThemePageControl",
    "sbStepOption", "sbRunOption", "tbFastKey1", "sbTran1", "TeThemeStringGridList", "sbStepProgram", "sbRunProgram",
    "TeThemeStringGridGoNg", "sbOpenGoNg", "sbRunGoNg", "sbStepGoNg", "sbMaximizeGoNg", "MaximizeGongPanel",
    "AdvStringGrid1", "TeThemeSpeedButton6", "TeThemeSpeedButton7"};
constexpr const char* kLockedActions[] = {
    "MenuGoNgAppend", "MenuGoNgInsert", "MenuGoNgDelete", "MenuGoNgFill", "MenuListItemAppend", "MenuListItemInsert",
    "MenuListItemDelete", "MenuItemListItemPaustSel", "MenuItemListItemAppendSel", "MenuListItemFixedby"};

// CC 1 A read as current passes, CV 30 V from the 24 V supply fails, CW 24 W passes.
QVector<GoNgStep> ThreeSteps(double delay) {
  return {GoNgStep{2, 1.0, false, 2, 1.05, 0.95, delay}, GoNgStep{1, 30, false, 1, 30.5, 29.5, delay},
          GoNgStep{4, 24, false, 4, 28, 20, delay}};
}

}  // namespace

class RunLockoutTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    messages_.clear();
    SetMessageRecorder([this](const QString& text) { messages_ << text; });
    data_ = std::make_unique<DataDir>();
    load_ = simulatedLoad(data_->file("load-COM1"), "VL150");
    data_->mapPorts({{1, data_->file("load-COM1")}});
    window_ = startedWindow(*data_);
    QTRY_VERIFY_WITH_TIMEOUT(widget("sbRunGoNg")->isEnabled(), kWait);
  }
  void cleanup() {
    window_.reset();
    load_.reset();
    data_.reset();
    SetMessageRecorder({});
  }

  void everyLockedControlStaysDisabledWhileAProcedureRuns_data() {
    QTest::addColumn<QString>("procedure");
    for (const char* procedure : {"GO/NG run", "GO/NG step", "sweep", "list"}) QTest::newRow(procedure) << procedure;
  }
  void everyLockedControlStaysDisabledWhileAProcedureRuns() {
    QFETCH(QString, procedure);
    // A CC sweep of three points and a CC list of two steps, each lasting a few seconds.
    ParameterFileContents contents;
    TModeParams cc = contents.block.Mode(kModeCc);
    cc.setField(ModeField::SweepStart, 0.5);
    cc.setField(ModeField::SweepStop, 1.5);
    cc.setField(ModeField::SweepStep, 0.5);
    cc.setField(ModeField::SweepDelay, 2);
    contents.block.setMode(kModeCc, cc);
    contents.lists[kModeCc] = {{1, 2}, {1.5, 2}};
    contents.goNgSteps = ThreeSteps(2);
    QVERIFY(openParameterFile(contents, "prepared.Par"));
    auto* pages = window_->findChild<QTabWidget*>("TeThemePageControl");
    if (procedure == "GO/NG run") {
      pages->setCurrentIndex(2);
      button("sbRunGoNg")->click();
    } else if (procedure == "GO/NG step") {
      pages->setCurrentIndex(2);
      button("sbStepGoNg")->click();
    } else if (procedure == "sweep") {
      pages->setCurrentIndex(0);
      button("sbRunOption")->click();
    } else {
      pages->setCurrentIndex(1);
      button("sbRunProgram")->click();
    }
    const RunLockout& lockout = window_->poll().lockout();
    QVERIFY(lockout.locked());
    // Several answers, each of which enables the load controls that the link's state allows.
    const auto before = load_->snapshot().requestCount;
    QTRY_VERIFY_WITH_TIMEOUT(load_->snapshot().requestCount >= before + 8, kWait);
    QVERIFY2(lockout.locked(), "the procedure ended before its controls were checked");
    for (const char* name : kLockedWidgets) QVERIFY2(!widget(name)->isEnabled(), name);
    for (const char* name : kLockedActions) QVERIFY2(!action(name)->isEnabled(), name);
    QVERIFY(widget("tbSave")->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(!lockout.locked(), kWait);
    for (const char* name : kLockedWidgets) QVERIFY2(widget(name)->isEnabled(), name);
    for (const char* name : kLockedActions) QVERIFY2(action(name)->isEnabled(), name);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
  }

  void stopAndPauseStayWithinReachOfBothViews() {
    window_->goNg().setSteps(ThreeSteps(2));
    window_->findChild<QTabWidget*>("TeThemePageControl")->setCurrentIndex(2);
    QWidget* status = widget("PanelGoNg");
    QWidget* home = status->parentWidget();
    for (bool maximized : {true, false}) {
      button(maximized ? "sbMaximizeGoNg" : "sbRestoreGoNg")->click();
      QCOMPARE(widget("MaximizeGongPanel")->isVisible(), maximized);
      button(maximized ? "TeThemeSpeedButton6" : "sbRunGoNg")->click();
      QTRY_VERIFY_WITH_TIMEOUT(window_->goNg().currentStep() == 1, kWait);
      QVERIFY(!widget("MaximizeGongPanel")->isEnabled());
      QCOMPARE(status->parentWidget() == home, !maximized);
      // Each button is the widget found where it shows: nothing covers it.
      for (const char* name : {"GoNGStop", "TeThemeButton5"}) {
        QWidget* control = widget(name);
        QVERIFY2(control->isVisible() && control->isEnabled(), name);
        QCOMPARE(window_->childAt(control->mapTo(window_.get(), control->rect().center())), control);
      }
      button("GoNGStop")->click();
      QTRY_VERIFY_WITH_TIMEOUT(!window_->poll().lockout().locked(), kWait);
      QVERIFY(!status->isVisible());
      QVERIFY(widget("MaximizeGongPanel")->isEnabled());
    }
  }

  void filesEditsAndDeletesDuringAGoNgRunAreRefused() {
    const QString table = data_->file("psu.gng"), oneStepTable = data_->file("one.gng");
    QString error;
    QVERIFY(WriteGoNgTableFile(table, ThreeSteps(1.5), error));
    const QVector<GoNgStep> oneStep = {GoNgStep{2, 2.0, false, 2, 2.1, 1.9, 0.5}};
    QVERIFY(WriteGoNgTableFile(oneStepTable, oneStep, error));
    GoNgPage& page = window_->goNgBinding();
    QVERIFY(page.OpenTableFile(table));
    window_->findChild<QTabWidget*>("TeThemePageControl")->setCurrentIndex(2);
    button("sbRunGoNg")->click();
    QTRY_VERIFY_WITH_TIMEOUT(window_->goNg().currentStep() == 2, kWait);

    ParameterFileContents oneStepFile;
    oneStepFile.goNgSteps = oneStep;
    QVERIFY(!openParameterFile(oneStepFile, "one.Par"));
    QVERIFY(!page.OpenTableFile(oneStepTable));
    // A limit typed into the table, which would let the failing step pass: the cell shows the
    // table's value again.
    QTableWidget* grid = window_->findChild<QTableWidget*>("TeThemeStringGridGoNg");
    grid->item(1, kColLower)->setText(QStringLiteral("0"));
    QCOMPARE(grid->item(1, kColLower)->text(), QStringLiteral("29.5"));
    // The row menu's Delete is out of reach; reached all the same, it is refused.
    grid->setCurrentCell(0, kColMode);
    action("MenuGoNgDelete")->trigger();
    page.DeleteLine();
    QCOMPARE(grid->rowCount(), 3);
    const QString refusal = QStringLiteral("A GO/NG run is running: this can be changed once it has ended.");
    QCOMPARE(messages_, QStringList({refusal, refusal, refusal}));

    QTRY_VERIFY_WITH_TIMEOUT(!window_->goNg().busy(), kWait);
    QCOMPARE(window_->goNg().steps(), ThreeSteps(1.5));
    const QString pass = window_->language().GetText(170), fail = window_->language().GetText(171);
    QCOMPARE(grid->item(0, kColPass)->text(), pass);
    QCOMPARE(grid->item(1, kColPass)->text(), fail);
    QCOMPARE(grid->item(2, kColPass)->text(), pass);
    QVector<GoNgRecord> records;
    QVERIFY(SearchGoNgRecords(GoNgRecordsFolder(ProgramDirectory()), QStringLiteral("GoNG"), {}, records, error));
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[0].pass, QStringLiteral("Pass"));
    QCOMPARE(records[1].pass, QStringLiteral("No Pass"));
    QCOMPARE(records[1].lowerLimit, 29.5);
    QCOMPARE(records[2].pass, QStringLiteral("Pass"));
    QCOMPARE(records[2].trace.tableFile, QStringLiteral("psu.gng"));

    // Once the run has ended the files open again.
    messages_.clear();
    QVERIFY(page.OpenTableFile(oneStepTable));
    QCOMPARE(grid->rowCount(), 1);
    QVERIFY(messages_.isEmpty());
  }

 private:
  QWidget* widget(const char* name) const {
    auto* found = window_->findChild<QWidget*>(QString::fromLatin1(name));
    if (!found) qFatal("no widget %s", name);
    return found;
  }
  QPushButton* button(const char* name) const { return qobject_cast<QPushButton*>(widget(name)); }
  QAction* action(const char* name) const {
    auto* found = window_->findChild<QAction*>(QString::fromLatin1(name));
    if (!found) qFatal("no action %s", name);
    return found;
  }
  // Opens `contents` as a parameter file, as the Open button does.
  bool openParameterFile(const ParameterFileContents& contents, const char* name) {
    QString error;
    const QString path = data_->file(QString::fromLatin1(name));
    if (!SaveParamFile(path, contents, error)) qFatal("%s", qPrintable(error));
    return window_->sequencerPages().OpenParameterFile(path);
  }

  std::unique_ptr<DataDir> data_;
  std::unique_ptr<loadsim::SimulatedPort> load_;
  std::unique_ptr<TFormMain> window_;
  QStringList messages_;
};

QTEST_MAIN(RunLockoutTest)
#include "run_lockout_test.moc"
