// The main window and the configuration dialog, built from the shipped data files and connected to
// simulated loads on pseudo-terminals named through Ports.map.
#include "app/core/config_record.h"
#include "app/core/poll_options.h"
#include "app/core/language_ids.h"
#include "app/core/program_directory.h"
#include "app/core/program_files.h"
#include "app/ui/form_config_sys.h"
#include "app/ui/form_main.h"
#include "app/ui/instrument_widgets.h"
#include "app/ui/message_box.h"
#include "app/ui/setpoint_knob.h"
#include "sim/simulated_port.h"
#include "tests/support/pty_pair.h"
#include "tests/app/ui/window_fixture.h"

#include <qcustomplot.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <termios.h>

#include <memory>

using namespace veldar;
using namespace veldar::ui;
using namespace veldar::testing;
using namespace std::chrono_literals;

namespace {

// Config.dat holds multiple-port mode with exactly these entries.
void verifyStoredPortList(const DataDir& data, const std::vector<TPortEntry>& expected) {
  // Config.dat is read back through the data directory, and the helper then insists on
  // multiple-port mode, since only that mode is expected to carry a port list.
  const ConfigFile stored = data.readConfig();
  QVERIFY(!stored.record.singlePortMode());
  // The sizes are compared before the loop so that stored.entries[i] is never indexed past its
  // end. A failing QCOMPARE returns from this helper only, and the calling test records the
  // failure.
  QCOMPARE(stored.entries.size(), expected.size());
  // Entries are matched by position, so the stored order must equal the expected order, not just
  // hold the same ports.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QCOMPARE(stored.entries[i].port, expected[i].port);
    QCOMPARE(stored.entries[i].address, expected[i].address);
  }
}

// Returns an empty array when the file cannot be opened, so a missing file compares as empty
// rather than failing here.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The line speed last set on the device side of a pseudo-terminal (the far end reads it).
speed_t lineSpeed(const testsupport::PtyPair& pty) {
  // Only the output speed is read back; setLineSpeed below sets input and output together, so
  // either side would match.
  termios settings{};
  tcgetattr(pty.masterFd(), &settings);
  return cfgetospeed(&settings);
}

// Forces a known rate onto the line so a later lineSpeed check proves the window applied its own
// rate instead of finding one left over.
void setLineSpeed(const testsupport::PtyPair& pty, speed_t speed) {
  termios settings{};
  tcgetattr(pty.masterFd(), &settings);
  cfsetospeed(&settings, speed);
  cfsetispeed(&settings, speed);
  // TCSANOW applies the change at once, without waiting for pending output to drain.
  tcsetattr(pty.masterFd(), TCSANOW, &settings);
}

}  // namespace

// Each private slot is a Qt Test function run in declaration order, and each *_data slot supplies
// its rows. init and cleanup wrap every test function, so messages_ only ever holds what the
// current test produced.
class VeldarUiTest : public QObject {
  Q_OBJECT

 private slots:
  // Messages the application would show are routed through SetMessageRecorder into messages_.
  // Tests can then assert that nothing was reported, or exactly what was.
  void init() {
    messages_.clear();
    SetMessageRecorder([this](const QString& text) { messages_ << text; });
  }
  // An empty function uninstalls the recorder, so the lambda capturing this is not left behind
  // after the test.
  void cleanup() { SetMessageRecorder({}); }

  // The test runs once per row, with that language id and the captions expected for tbConfig and
  // the Scan group box in that language.
  void mainWindowHasEveryNamedComponentCaptioned_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("config");  // tbConfig, #1
    QTest::addColumn<QString>("scan");    // TeThemeGroupBoxScan, #127
    QTest::newRow("English") << 0x0409 << "Config" << "Scan";
    QTest::newRow("Chinese") << 0x0804 << QString::fromUtf8("配置") << QString::fromUtf8("扫描");
  }
  void mainWindowHasEveryNamedComponentCaptioned() {
    QFETCH(int, language);
    QFETCH(QString, config);
    QFETCH(QString, scan);
    DataDir data;
    auto window = openMainWindow(data, static_cast<std::uint16_t>(language));
    const char* names[] = {
        "iKnobVoltage", "iPlotVoltage", "iPlotCurrent", "sbCC", "sbCV", "sbCW", "sbCR", "PanelOperationMode",
        "TeThemeGroupBoxCtrl", "TeThemeGroupBoxRunMode", "iSwitchToggleCtrl", "iSwitchToggleRun", "iSwitchToggleLocal",
        "iSwitchToggleRemoteMeasure", "iSwitchShort", "iLedRectangleTran", "iLedRectangleRX", "iLedRectangleUnreg",
        "tbConfig", "tbSave", "tbOpen", "tbBattery", "tbHelp", "tbMultiRidaZuza", "TeThemePageControl",
        "iAnalogOutputStart", "iAnalogOutputEnd", "iAnalogOutputStep", "iAnalogOutputTime", "sbStepOption",
        "sbRunOption", "tbFastKey1", "tbFastKey6", "sbTran1", "sbTran3", "sbTrigger", "TeThemeRadioGroupTranMode",
        "PanelScan", "QuickSetStop", "TeThemeButton3", "TeThemeStringGridList", "TeThemeRadioGroupRunTime",
        "TeThemeSpinEdit", "ComboBox1", "sbRunProgram", "sbStepProgram", "Panel2", "StaticText9", "TeThemeButton2",
        "TeThemeButton4", "TeThemeStringGridGoNg", "sbRunGoNg", "sbStepGoNg", "TeThemeButton1", "TeThemeEdit1",
        "TeThemeRadioButton1", "TeThemeRadioButton2", "TeThemeSpinEdit1", "TeThemeSpeedButton1", "PanelGoNg",
        "GoNGStop", "TeThemeButton5", "MaximizeGongPanel", "AdvStringGrid1", "TeThemeSpeedButton6",
        "TeThemeSpeedButton7", "TeThemeSpeedButton8", "TeThemeSpeedButton11", "TeThemeEdit2", "TeThemeComboBox1",
        "TeThemeComboBox6", "StatusPanelModel", "StatusPanelComm"};
    // QVERIFY2 puts the missing widget's name in the failure message and stops at the first one
    // absent.
    for (const char* name : names) QVERIFY2(window->findChild<QWidget*>(QString::fromLatin1(name)), name);
    const TLoadSource& text = window->language();
    // Texts are looked up by index in the loaded language source, so these comparisons hold in
    // every language row without hard-coding strings.
    QCOMPARE(window->windowTitle(), text.GetText(0));
    QCOMPARE(window->findChild<QAbstractButton*>("tbConfig")->text(), config);
    QCOMPARE(window->findChild<QGroupBox*>("TeThemeGroupBoxScan")->title(), scan);
    QCOMPARE(window->findChild<ToggleSwitch*>("iSwitchToggleRun")->text(), text.GetText(12));  // input off at start
    QCOMPARE(window->findChild<ToggleSwitch*>("iSwitchToggleCtrl")->text(), text.GetText(9));  // PC control at start
    QCOMPARE(window->findChild<SevenSegmentReadout*>("iSevenSegmentResistance")->caption(), text.GetText(123));
    auto* pages = window->findChild<QTabWidget*>("TeThemePageControl");
    // Only tabs 0 and 2 are checked, against language indices 16 and 29.
    QCOMPARE(pages->tabText(0), text.GetText(16));
    QCOMPARE(pages->tabText(2), text.GetText(29));
    // isVisibleTo(window) is used instead of isVisible so the check works although the window
    // itself is never shown.
    QVERIFY(!window->findChild<QWidget*>("PanelScan")->isVisibleTo(window.get()));
  }

  void startupConnectsToTheConfiguredPortAndCloseLeavesTheInputOff() {
    DataDir data;
    // The simulated load answers on a file path inside the data directory; mapPorts then names
    // that path as COM1, so the window reaches it only through the port map.
    auto load = simulatedLoad(data.file(QStringLiteral("load-COM1")));
    data.mapPorts({{1, data.file(QStringLiteral("load-COM1"))}});
    auto window = startedWindow(data);
    // Joining the messages into the failure text shows any unexpected report in full.
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QVERIFY(window->findChild<QTabWidget*>("TeThemePageControl")->isEnabled());
    QVERIFY(window->pollTimer()->isActive());
    QVERIFY(window->connection().singlePortActive());

    // Closing must cause at least two further requests within 10 s, and the load's own state
    // afterwards must show the input off.
    const auto before = load->snapshot().requestCount;
    window->close();
    QVERIFY(load->waitForRequests(before + 2, 10s));
    QVERIFY(!load->snapshot().settings.inputOn);
  }

  void startupWithAnUnmappedPortExplainsAndDoesNotPoll() {
    DataDir data;
    ConfigFile config = DefaultConfig();
    // Port indices are zero-based: index 4 is COM5, just as index 11 is COM12 in the single-port
    // test below.
    config.record.setPortIndex(4);  // COM5, which Ports.map does not name
    data.writeConfig(config);
    // An empty map leaves no port name resolvable.
    data.mapPorts({});
    auto window = startedWindow(data);
    QCOMPARE(messages_.size(), 1);
    // The message begins with language text 240 and then carries the detail naming the unassigned
    // port.
    QVERIFY(messages_[0].startsWith(window->language().GetText(240)));
    QVERIFY2(messages_[0].contains("COM5 is not assigned"), qPrintable(messages_[0]));
    QVERIFY(!window->pollTimer()->isActive());
    QVERIFY(!window->findChild<QTabWidget*>("TeThemePageControl")->isEnabled());
  }

  // The polling options come from the options file at start, the dialog shows them, and "Ok"
  // applies and stores the edited ones; Config.dat is written as without them.
  void configShowsAppliesAndStoresThePollingOptions() {
    DataDir data;
    auto load = simulatedLoad(data.file(QStringLiteral("load-COM1")));
    data.mapPorts({{1, data.file(QStringLiteral("load-COM1"))}});
    // Fields in order: fast framing on, fast polling off, minimum spacing 25 ms, as the dialog
    // checks below confirm.
    const PollOptions atStart{true, false, 25};
    QVERIFY(WritePollOptions(data.file(PollOptionsFileName()), atStart));
    auto window = startedWindow(data);
    QVERIFY(window->pollOptions() == atStart);
    QVERIFY(!window->poll().fastPolling());

    // "Ok" without edits: the Config.dat every later "Ok" with the same settings writes.
    TFormConfigSys::setNextScript([](TFormConfigSys& dialog) { dialog.accept(); });
    // tbConfigClick runs the dialog before it returns, with the script installed by setNextScript
    // acting on it. The bytes written by this plain Ok become the reference for the later
    // comparison.
    window->tbConfigClick();
    const QByteArray configBytes = fileBytes(data.file("Config.dat"));
    // Config.dat holds exactly one record of kSize bytes, with no port entries after it.
    QCOMPARE(configBytes.size(), qsizetype(TConfigRecord::kSize));

    bool shown = false;
    TFormConfigSys::setNextScript([&](TFormConfigSys& dialog) {
      auto* fastFraming = dialog.findChild<QCheckBox*>("CheckBoxFastFraming");
      auto* fastPolling = dialog.findChild<QCheckBox*>("CheckBoxFastPolling");
      auto* spacing = dialog.findChild<QSpinBox*>("SpinEditMinimumSpacing");
      QVERIFY(fastFraming && fastPolling && spacing);
      QVERIFY(fastFraming->isChecked());
      QVERIFY(!fastPolling->isChecked());
      QCOMPARE(spacing->value(), 25);
      QVERIFY(!spacing->isEnabled());  // the spacing belongs to fast polling
      // The dialog is shown so the mouse click acts on a visible box, as a user's would, and the
      // spacing field's enabled state follows the toggle.
      dialog.show();
      QTest::mouseClick(fastPolling, Qt::LeftButton);
      QVERIFY(spacing->isEnabled());
      spacing->setValue(4);
      shown = true;
      dialog.accept();
    });
    window->tbConfigClick();
    QVERIFY(shown);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    const PollOptions edited{true, true, 4};
    QVERIFY(window->pollOptions() == edited);
    QVERIFY(window->poll().fastPolling());
    QCOMPARE(window->poll().minimumSpacingMs(), 4);
    QVERIFY(ReadPollOptions(data.file(PollOptionsFileName())) == edited);
    // Byte-identical to the reference, so the polling options changed nothing in Config.dat; they
    // live only in the options file.
    QCOMPARE(fileBytes(data.file("Config.dat")), configBytes);
    const auto requests = load->snapshot().requestCount;  // polling goes on
    // Three further requests within kLongWait show the poll timer kept running after the Ok.
    QVERIFY(QTest::qWaitFor([&] { return load->snapshot().requestCount >= requests + 3; }, kLongWait));
  }

  void configOkInSinglePortModeConnectsAndStoresNoEntries() {
    DataDir data;
    auto load = simulatedLoad(data.file(QStringLiteral("load-COM12")));
    data.mapPorts({{12, data.file(QStringLiteral("load-COM12"))}});
    ConfigFile config = DefaultConfig();
    config.record.setSinglePortMode(false);
    // Start in multiple-port mode with two stored {port, address} entries, neither of which
    // Ports.map names; an Ok in single-port mode must drop them from the file.
    config.entries = {{7, 1}, {8, 2}};
    data.writeConfig(config);
    auto window = startedWindow(data);
    // Whatever start-up reported about the unmapped entries is discarded, so only messages caused
    // by the dialog's Ok count.
    messages_.clear();

    TFormConfigSys::setNextScript([](TFormConfigSys& dialog) {
      dialog.setSinglePort(true);
      // portChoices lists the names from Ports.map, so COM12 must appear there before it can be
      // chosen.
      QVERIFY(dialog.portChoices().contains("COM12"));
      dialog.setPortText("COM12");
      dialog.setBaudText("19200");
      dialog.setAddress(3);
      dialog.setStep(1, StepKind::Maximum, 120);
      dialog.accept();
    });
    window->tbConfigClick();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QVERIFY(window->pollTimer()->isActive());
    const ConfigFile stored = data.readConfig();
    QVERIFY(stored.record.singlePortMode());
    // COM12 is stored as zero-based index 11.
    QCOMPARE(stored.record.portIndex(), 11);
    QCOMPARE(stored.record.baudRate(), 19200);
    QCOMPARE(stored.record.address(), 3);
    QCOMPARE(stored.record.step(1, StepKind::Maximum), 120.0);
    QCOMPARE(stored.record.portEntryCount(), 0);
    // The file size equals a single record, which confirms no port entries trail it.
    QCOMPARE(QFileInfo(data.file("Config.dat")).size(), qint64(TConfigRecord::kSize));
  }

  void configOkInMultiplePortModeWithoutTestStopsPolling() {
    DataDir data;
    data.mapPorts({});
    ConfigFile config = DefaultConfig();
    config.record.setSinglePortMode(false);
    // The single stored entry names port 3, which is unmapped, so Ok without a port test leaves no
    // load to poll.
    config.entries = {{3, 1}};
    data.writeConfig(config);
    auto window = startedWindow(data);
    messages_.clear();
    TFormConfigSys::setNextScript([](TFormConfigSys& dialog) { dialog.accept(); });
    window->tbConfigClick();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QVERIFY(!window->pollTimer()->isActive());
    // Although nothing is polled, the stored entry survives the Ok unchanged.
    verifyStoredPortList(data, {{3, 1}});  // the stored list stays for the next start
  }

  void configClosedWithoutOkStoresNothing() {
    DataDir data;
    data.mapPorts({});
    auto window = openMainWindow(data);
    // An immediately invoked lambda takes the file's bytes before the dialog opens, for comparison
    // after it closes.
    const QByteArray before = [&] {
      QFile f(data.file("Config.dat"));
      f.open(QIODevice::ReadOnly);
      return f.readAll();
    }();
    TFormConfigSys::setNextScript([](TFormConfigSys& dialog) {
      dialog.setBaudText("4800");
      // The baud edit made before reject must not reach Config.dat.
      dialog.reject();
    });
    window->tbConfigClick();
    QFile after(data.file("Config.dat"));
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
    // This window was only opened, never started, so the timer was never running, and the reject
    // must not start it.
    QVERIFY(!window->pollTimer()->isActive());
  }

  void configLeftOtherThanWithOkLeavesTheConnectionAsItWas_data() {
    QTest::addColumn<bool>("escape");  // else the window's close button
    QTest::newRow("Esc") << true;
    QTest::newRow("close button") << false;
  }
  void configLeftOtherThanWithOkLeavesTheConnectionAsItWas() {
    QFETCH(bool, escape);
    DataDir data;
    auto load = simulatedLoad(data.file(QStringLiteral("load-COM1")));
    data.mapPorts({{1, data.file(QStringLiteral("load-COM1"))}});
    auto window = startedWindow(data);
    const QByteArray before = fileBytes(data.file("Config.dat"));
    TFormConfigSys::setNextScript([escape](TFormConfigSys& dialog) {
      dialog.setBaudText("4800");
      dialog.show();
      if (escape) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
      } else {
        // Closing through the window handle imitates the title-bar close button rather than
        // calling reject directly.
        dialog.windowHandle()->close();
      }
    });
    window->tbConfigClick();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QVERIFY(window->pollTimer()->isActive());
    QVERIFY(window->connection().singlePortActive());
    // Still exactly one load on the connection, so leaving the dialog did not reconnect or drop
    // it.
    QCOMPARE(window->connection().numberOfLoads(), 1);
    QCOMPARE(fileBytes(data.file("Config.dat")), before);
    const auto requests = load->snapshot().requestCount;  // polling goes on
    QVERIFY(QTest::qWaitFor([&] { return load->snapshot().requestCount >= requests + 3; }, kLongWait));
  }

  void portTestUsesTheChosenBaudRateAndMultiplePortModeKeepsIt() {
    DataDir data;
    testsupport::PtyPair pty;
    // A bare pseudo-terminal is mapped as COM2 with nothing answering on its far end; only its
    // line speed is observed.
    data.mapPorts({{2, QString::fromStdString(pty.devicePath())}});
    auto window = openMainWindow(data);
    TFormConfigSys::setNextScript([](TFormConfigSys& dialog) {
      dialog.setSinglePort(true);
      dialog.setPortText("COM2");
      dialog.setBaudText("4800");
      dialog.accept();
    });
    window->tbConfigClick();
    // The Ok in single-port mode applied 4800 to the port.
    QCOMPARE(lineSpeed(pty), speed_t(B4800));  // the rate last applied

    speed_t testSpeed = B0;
    QString shownAfterTest;
    TFormConfigSys::setNextScript([&](TFormConfigSys& dialog) {
      dialog.setSinglePort(false);
      dialog.setBaudText("19200");
      // The click runs the port test before returning, so the speed read next is the one the test
      // used.
      dialog.findChild<QPushButton*>("TeThemeButtonTestSerials")->click();
      testSpeed = lineSpeed(pty);
      // After the test, the baud box still shows the rate chosen before it.
      shownAfterTest = dialog.baudText();
      dialog.accept();
    });
    window->tbConfigClick();
    QCOMPARE(testSpeed, speed_t(B19200));
    QCOMPARE(shownAfterTest, QStringLiteral("19200"));
    ConfigFile stored = data.readConfig();
    QVERIFY(!stored.record.singlePortMode());
    QCOMPARE(stored.record.baudRate(), 19200);

    // The next start opens the stored loads at that rate.
    stored.entries = {{2, 0}};
    data.writeConfig(stored);
    // The old window is destroyed first, so the new one is the only window using the port.
    window.reset();
    // The line is set to 9600 so that 19200 afterwards can only come from the stored rate.
    setLineSpeed(pty, B9600);
    window = startedWindow(data);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QCOMPARE(lineSpeed(pty), speed_t(B19200));
  }

  void commandsWaitWhileAConnectSequenceRuns() {
    DataDir data;
    auto load = simulatedLoad(data.file(QStringLiteral("load-COM1")));
    data.mapPorts({{1, data.file(QStringLiteral("load-COM1"))}});
    auto window = openMainWindow(data);
    auto* config = window->findChild<QAbstractButton*>("tbConfig");
    int nestedDialogs = 0;
    // Any dialog opened by a click while a connect is running gets counted and rejected at once;
    // the test expects none.
    const auto countNested = [&nestedDialogs](TFormConfigSys& dialog) {
      ++nestedDialogs;
      dialog.reject();
    };

    // Inside the start-up connect: its waits run this timer, which clicks once the port is open and
    // the connect is still settling.
    TFormConfigSys::setNextScript(countNested);
    bool clickedWhileConnecting = false;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
      // The guard clicks only once, and only while start-up is unfinished and the single port is
      // already active.
      if (clickedWhileConnecting || window->startupFinished() || !window->connection().singlePortActive()) return;
      clickedWhileConnecting = true;
      config->click();
    });
    // The timer fires every 20 ms, giving several chances to land inside start-up's waits.
    clicker.start(20);
    window->show();
    // Start-up runs once the window is shown, so the test waits for it to end before checking the
    // click's effect.
    QVERIFY(QTest::qWaitFor([&] { return window->startupFinished(); }, kLongWait));
    clicker.stop();
    QVERIFY(clickedWhileConnecting);
    QCOMPARE(nestedDialogs, 0);
    // The button is enabled again after the connect, so the ignored click did not leave it
    // blocked.
    QVERIFY(config->isEnabled());

    // Inside the link steps that follow the dialog's "Ok".
    TFormConfigSys::setNextScript([&](TFormConfigSys& dialog) {
      dialog.setSinglePort(true);
      dialog.setPortText("COM1");
      // Installs countNested for any dialog the delayed click below might open.
      TFormConfigSys::setNextScript(countNested);
      // With config as context, the single-shot is dropped if the button goes away; 200 ms after
      // the Ok, it fires during the link steps.
      QTimer::singleShot(200, config, [config] { config->click(); });
      dialog.accept();
    });
    window->tbConfigClick();
    QCOMPARE(nestedDialogs, 0);
    QVERIFY(config->isEnabled());
    // The script is cleared so no later dialog is handled by countNested.
    TFormConfigSys::setNextScript({});
    QVERIFY(window->pollTimer()->isActive());
  }

  void shippedConfigurationGivesEveryModeUsableKnobSteps_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("arrow");
    QTest::addColumn<double>("page");
    QTest::addColumn<double>("maximum");  // of the simulated VL150 where the configuration leaves it open
    // Columns are the mode index, the step per arrow key and per page key, and the knob maximum.
    QTest::newRow("CC") << 0 << 0.01 << 1.0 << 30.0;
    QTest::newRow("CV") << 1 << 0.01 << 1.0 << 150.0;
    QTest::newRow("CW") << 2 << 0.1 << 10.0 << 300.0;
    QTest::newRow("CR") << 3 << 0.1 << 100.0 << 4000.0;
  }
  void shippedConfigurationGivesEveryModeUsableKnobSteps() {
    QFETCH(int, mode);
    QFETCH(double, arrow);
    QFETCH(double, page);
    QFETCH(double, maximum);
    DataDir data;
    auto load = simulatedLoad(data.file(QStringLiteral("load-COM1")));
    data.mapPorts({{1, data.file(QStringLiteral("load-COM1"))}});
    auto window = startedWindow(data);
    // The test waits until the load's model has been read (maxCurrent above zero), since the
    // knob's range is taken from it.
    QVERIFY(QTest::qWaitFor([&] { return window->currentModel().maxCurrent > 0; }, kLongWait));
    window->ShowMode(mode);
    auto* knob = window->findChild<SetpointKnob*>("iKnobVoltage");
    QCOMPARE(knob->maximumValue(), maximum);
    // Starting at the minimum keeps Up and PageUp from being clamped at the top of the range.
    knob->setPosition(knob->minimumValue());
    const double start = knob->position();
    QTest::keyClick(knob, Qt::Key_Up);
    QVERIFY2(qFuzzyCompare(knob->position() - start, arrow), qPrintable(QString::number(knob->position())));
    QTest::keyClick(knob, Qt::Key_PageUp);
    // After both keys the knob sits arrow + page above the start; for CR that is 0.1 + 100 =
    // 100.1.
    QVERIFY2(qFuzzyCompare(knob->position() - start, arrow + page), qPrintable(QString::number(knob->position())));
  }

  void frontPanelInstrumentsTellAssistiveToolsWhatTheyShow() {
    DataDir data;
    auto window = openMainWindow(data);
    const TLoadSource& text = window->language();
    const QList<LedRectangle*> lamps = window->findChildren<LedRectangle*>();
    // Exactly 17 lamps exist, and each must report its caption as name and "off" as value at
    // start.
    QCOMPARE(lamps.size(), 17);
    for (LedRectangle* lamp : lamps) {
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(lamp);
      QCOMPARE(iface->text(QAccessible::Name), lamp->caption());
      QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("off"));
    }
    auto* knob = window->findChild<SetpointKnob*>("iKnobVoltage");
    QAccessibleInterface* knobIface = QAccessible::queryAccessibleInterface(knob);
    QCOMPARE(knobIface->text(QAccessible::Name), text.GetText(8));
    // The knob's accessible value must track the same text the knob itself formats.
    QCOMPARE(knobIface->text(QAccessible::Value), knob->positionText());
    auto* voltage = window->findChild<SevenSegmentReadout*>("iSevenSegmentVoltage");
    QCOMPARE(QAccessible::queryAccessibleInterface(voltage)->text(QAccessible::Name), text.GetText(86));
    QCOMPARE(QAccessible::queryAccessibleInterface(voltage)->text(QAccessible::Value), QStringLiteral("0.000 V"));
    auto* plot = window->findChild<QCustomPlot*>("iPlotCurrent");
    QCOMPARE(QAccessible::queryAccessibleInterface(plot)->text(QAccessible::Name), text.GetText(6));
  }

  void portTestOverThreePortsFindsTheOneThatAnswers() {
    DataDir data;
    // Two pseudo-terminals with nothing answering surround the simulated load on COM2, so a test
    // over all three should find one load.
    testsupport::PtyPair silentFirst;
    testsupport::PtyPair silentThird;
    auto load = simulatedLoad(data.file(QStringLiteral("load-COM2")));
    data.mapPorts({{1, QString::fromStdString(silentFirst.devicePath())},
                   {2, data.file(QStringLiteral("load-COM2"))},
                   {3, QString::fromStdString(silentThird.devicePath())}});
    auto window = openMainWindow(data);
    QStringList progress;
    int rows = -1;
    TFormConfigSys::setNextScript([&](TFormConfigSys& dialog) {
      dialog.setSinglePort(false);
      QCOMPARE(dialog.portChoices(), QStringList({"COM1", "COM2", "COM3"}));
      // The watcher samples the dialog's progress text every 50 ms while the port test runs.
      QTimer watcher;
      QObject::connect(&watcher, &QTimer::timeout, [&] {
        // A sample is appended only when it differs from the last one recorded, so each progress
        // state appears once.
        if (progress.isEmpty() || progress.last() != dialog.progress()) progress << dialog.progress();
      });
      watcher.start(50);
      dialog.findChild<QPushButton*>("TeThemeButtonTestSerials")->click();
      watcher.stop();
      rows = dialog.findChild<QTreeWidget*>("ListViewPorts")->topLevelItemCount();
      dialog.accept();
    });
    window->tbConfigClick();
    QCOMPARE(rows, 1);
    // Only the later progress steps are required, because 50 ms sampling can miss a quick earlier
    // one.
    QVERIFY2(progress.contains("2/3") && progress.contains("3/3"), qPrintable(progress.join(',')));
    QCOMPARE(window->connection().numberOfLoads(), 1);
    // The single load is the one on port 2, the port that answered.
    QCOMPARE(window->connection().portTable()[0], 2);
    QVERIFY(window->pollTimer()->isActive());
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    // The found load is stored as port 2 with address 0.
    verifyStoredPortList(data, {{2, 0}});
  }

  void multiRidaZuzaThatCannotStartKeepsTheProgramRunning() {
    DataDir data;
    data.mapPorts({});
    // With no ports mapped, the window still starts, but the RidaZuza action has nothing it can
    // start with.
    auto window = startedWindow(data);
    messages_.clear();
    window->tbMultiRidaZuzaClick();
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].contains("RidaZuza"), qPrintable(messages_[0]));
    // The failure is reported as one message and the main window stays open.
    QVERIFY(window->isVisible());
  }

 private:
  // Texts recorded by the message recorder since init, in the order they were shown.
  QStringList messages_;
};

QTEST_MAIN(VeldarUiTest)
#include "veldar_ui_test.moc"
