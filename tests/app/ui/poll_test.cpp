// The poll engine, the live readings and the direct controls of the main window, against simulated
// loads (and one scripted load) on pseudo-terminals.
#include "app/core/load_batches.h"
#include "app/core/load_types.h"
#include "app/ui/form_main.h"
#include "app/ui/instrument_widgets.h"
#include "app/ui/message_box.h"
#include "app/ui/setpoint_knob.h"
#include "link/protocol/frame_codec.h"
#include "link/protocol/reply_match.h"
#include "tests/app/ui/window_fixture.h"
#include "tests/support/pty_pair.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>
#include <QTest>
#include <QToolButton>

#include <unistd.h>

#include <algorithm>

using namespace veldar;
using namespace veldar::ui;
using namespace veldar::testing;

namespace {

constexpr int kWait = 15000;  // generous deadline of every wait-until-condition

std::vector<int> codesOf(const loadsim::SimulatedPort& load) { return load.snapshot().recentCodes; }

long countOf(const std::vector<int>& codes, int code) { return std::count(codes.begin(), codes.end(), code); }

QString joined(const std::vector<int>& codes) {
  QStringList parts;
  for (int code : codes) parts << QString::number(code);
  return parts.join(',');
}

// Steps and maxima per mode: CC arrow 0.1 A, page 1 A, wheel 0.5 A, maximum 30 A; CV maximum 150 V.
ConfigFile configWithSteps() {
  ConfigFile config = DefaultConfig();
  config.record.setStep(0, StepKind::KeyArrow, 0.1);
  config.record.setStep(0, StepKind::KeyPage, 1);
  config.record.setStep(0, StepKind::MouseWheel, 0.5);
  config.record.setStep(0, StepKind::Maximum, 30);
  config.record.setStep(1, StepKind::Maximum, 150);
  config.record.setStep(2, StepKind::Maximum, 300);
  return config;
}

// A load played by the test on a pty, answering every request with an empty reply: a status 0x90
// to the first request with `refusedCode`; otherwise a status 0x80 to a setting and a reply of its
// own code, all zeros, to a read. Runs on the test's own event loop. While held,
// it keeps its replies until the test sends them one at a time.
class StatusOnlyLoad {
 public:
  explicit StatusOnlyLoad(int refusedCode) : refusedCode_(refusedCode), notifier_(pty_.masterFd(), QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { serve(); });
  }
  QString devicePath() const { return QString::fromStdString(pty_.devicePath()); }
  const std::vector<int>& codes() const { return codes_; }
  void hold() { holding_ = true; }
  void sendHeldReply() {
    if (held_.empty()) return;
    pty_.write(held_.front());
    held_.erase(held_.begin());
  }

 private:
  void serve() {
    std::uint8_t chunk[256];
    const ssize_t n = ::read(pty_.masterFd(), chunk, sizeof chunk);
    if (n <= 0) return;
    buffer_.insert(buffer_.end(), chunk, chunk + n);
    while (buffer_.size() >= loadlink::kFrameLength) {
      const int code = buffer_[2];
      buffer_.erase(buffer_.begin(), buffer_.begin() + loadlink::kFrameLength);
      codes_.push_back(code);
      const bool refuse = code == refusedCode_ && !refused_;
      refused_ = refused_ || refuse;
      std::vector<std::uint8_t> reply(loadlink::kFrameLength, 0);
      reply[0] = loadlink::kStartByte;
      reply[2] = static_cast<std::uint8_t>(refuse ? loadlink::code::Status : loadlink::AnswerCodeOf(code));
      if (reply[2] == loadlink::code::Status) reply[3] = refuse ? 0x90 : 0x80;
      reply[25] = loadlink::Checksum(reply);
      if (holding_)
        held_.push_back(reply);
      else
        pty_.write(reply);
    }
  }

  testsupport::PtyPair pty_;
  int refusedCode_;
  bool refused_ = false;
  bool holding_ = false;
  std::vector<std::vector<std::uint8_t>> held_;
  QSocketNotifier notifier_;
  std::vector<std::uint8_t> buffer_;
  std::vector<int> codes_;
};

}  // namespace

class PollTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    messages_.clear();
    SetMessageRecorder([this](const QString& text) { messages_ << text; });
  }
  void cleanup() {
    window_.reset();
    load_.reset();
    data_.reset();
    SetMessageRecorder({});
  }

  void normalSequenceAfterConnection() {
    start("VL150");
    waitForRequestCount(14);
    const std::vector<int> codes = codesOf(*load_);
    // Identification, the limits batch from step 1, the operation mode, then the readings batch:
    // its setpoint read once, then only readings.
    const std::vector<int> expected = {32, 107, 106, 34, 36, 38, 41, 43};
    QVERIFY2(codes.size() >= 14 && std::equal(expected.begin(), expected.end(), codes.begin()), qPrintable(joined(codes)));
    QVERIFY2(std::all_of(codes.begin() + 8, codes.end(), [](int c) { return c == 95; }), qPrintable(joined(codes)));
    QVERIFY(label("StatusPanelModel")->text().contains("VL150"));
    QCOMPARE(label("StatusPanelComm")->text(), text(55));
    QVERIFY(window_->findChild<QWidget*>("PanelOperationMode")->isEnabled());
    QVERIFY(messages_.isEmpty());
  }

  void shippedConfigurationWithoutMaximaReachesTheReadings() {
    data_ = std::make_unique<DataDir>();  // the built Config.dat: no maxima configured
    load_ = simulatedLoad(data_->file("load-COM1"), "VL150");
    data_->mapPorts({{1, data_->file("load-COM1")}});
    window_ = startedWindow(*data_);
    waitForReadings();
    // The limits sent are the model's own, which the load accepts.
    const auto settings = load_->snapshot().settings;
    QCOMPARE(settings.maxVoltage, load_->model().maxVoltage);
    QCOMPARE(settings.maxCurrent, load_->model().maxCurrent);
    QCOMPARE(settings.maxPower, load_->model().maxPower);
    QCOMPARE(label("StatusPanelComm")->text(), text(55));
  }

  void modelCodesResolveThroughTheAliasTable_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("shown");
    QTest::newRow("variant code") << "VM300" << "VM300";  // reports VM30X
    QTest::newRow("bar-code rule") << "VM30B" << "VM30B";  // reports VM300, bar code VMB002...
    QTest::newRow("own code") << "VH800" << "VH800";
  }
  void modelCodesResolveThroughTheAliasTable() {
    QFETCH(QString, model);
    QFETCH(QString, shown);
    start(model.toStdString());
    QTRY_VERIFY_WITH_TIMEOUT(label("StatusPanelModel")->text().contains(shown), kWait);
    const TLoadType& limits = window_->currentModel();
    QCOMPARE(limits.name.trimmed(), shown);
    QCOMPARE(limits.maxPower, load_->model().maxPower);
  }

  void modelMissingFromTheTableIsReportedAndPollingGoesOn() {
    data_ = std::make_unique<DataDir>();
    TLoadType other;
    other.name = QStringLiteral("VH800");
    other.maxVoltage = 80;
    QFile table(data_->file("LoadType.dat"));
    QVERIFY(table.open(QIODevice::WriteOnly));
    table.write(SerializeLoadTypes({other}));
    table.close();
    start("VL150", false);
    QTRY_VERIFY_WITH_TIMEOUT(messages_.contains(text(39)), kWait);
    waitForReadings();
    QCOMPARE(window_->currentModel().maxVoltage, 0.0);  // no limits taken
  }

  void readingsShowWithTheirPrecisionsAndTheLampsFollowTheLoad() {
    start("VL150");
    waitForReadings();
    const QRegularExpression threeDecimals(QStringLiteral("^-?\\d+\\.\\d{3}$")), fourDecimals(QStringLiteral("^-?\\d+\\.\\d{4}$"));
    QVERIFY(threeDecimals.match(readout("iSevenSegmentVoltage")->displayedText()).hasMatch());
    QVERIFY(fourDecimals.match(readout("iSevenSegmentCurrent")->displayedText()).hasMatch());
    QVERIFY(threeDecimals.match(readout("iSevenSegmentPower")->displayedText()).hasMatch());
    QVERIFY(fourDecimals.match(readout("iSevenSegmentSetupValue")->displayedText()).hasMatch());  // CC
    // Input off: no current, resistance 0, CC present value 0, no lamp of regulation, Unreg off.
    QCOMPARE(readout("iSevenSegmentResistance")->value(), 0.0);
    QCOMPARE(readout("iSevenSegmentPresentValue")->value(), 0.0);
    QVERIFY(!lamp("Unreg")->isActive());

    toggle("iSwitchToggleRun")->click();
    QTRY_VERIFY_WITH_TIMEOUT(load_->snapshot().settings.inputOn, kWait);
    setKnob(2.0);
    QTRY_VERIFY2_WITH_TIMEOUT(load_->snapshot().settings.setpoints[0] == 2.0, qPrintable(joined(codesOf(*load_))), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(readout("iSevenSegmentCurrent")->value() - 2.0) < 0.05, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(lamp("CC")->isActive(), kWait);
    QVERIFY(!lamp("Unreg")->isActive());
    QVERIFY(toggle("iSwitchToggleRun")->isChecked());
    const double volts = readout("iSevenSegmentVoltage")->value(), amps = readout("iSevenSegmentCurrent")->value();
    QVERIFY(std::abs(readout("iSevenSegmentResistance")->value() - volts / amps) < 1e-9);
    QCOMPARE(readout("iSevenSegmentPresentValue")->value(), amps);
    QCOMPARE(readout("iSevenSegmentSetupValue")->value(), 2.0);

    setKnob(25.0);  // more than the 20 A source can give: the load cannot regulate
    QTRY_VERIFY_WITH_TIMEOUT(lamp("Unreg")->isActive(), kWait);
    QVERIFY(!lamp("CC")->isActive());
    QVERIFY(window_->highestCurrent() >= amps);
  }

  void modeButtonSendsTheModeOnceAndShowsIt() {
    start("VL150");
    waitForReadings();
    button("sbCV")->click();
    QTRY_COMPARE_WITH_TIMEOUT(int(load_->snapshot().settings.mode), 1, kWait);
    QCOMPARE(window_->findChild<SetpointKnob*>("iKnobVoltage")->unit(), QStringLiteral("V"));
    QCOMPARE(readout("iSevenSegmentSetupValue")->displayedText().section('.', 1).size(), 3);  // model precision
    QTRY_VERIFY_WITH_TIMEOUT(countOf(codesOf(*load_), 45) == 1, kWait);  // CV setpoint read back
    const auto modeRequests = countOf(codesOf(*load_), 40);
    button("sbCV")->click();  // already down: nothing
    QTest::qWait(1000);
    QCOMPARE(countOf(codesOf(*load_), 40), modeRequests);
    QVERIFY(button("sbCV")->isChecked());
  }

  void panelControlRefusesEveryControlButTheSwitches() {
    start("VL150");
    waitForReadings();
    toggle("iSwitchToggleCtrl")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!load_->snapshot().settings.pcControl, kWait);
    waitForReadings();
    QVERIFY(!toggle("iSwitchToggleCtrl")->isChecked());
    const auto inputRequests = countOf(codesOf(*load_), 33);
    toggle("iSwitchToggleRun")->click();
    QCOMPARE(messages_, QStringList{text(38)});
    auto* knob = window_->findChild<SetpointKnob*>("iKnobVoltage");
    knob->setPosition(1.0);
    QTest::keyClick(knob, Qt::Key_Up);  // the readout follows, nothing is sent
    QCOMPARE(readout("iSevenSegmentSetupValue")->value(), 1.1);
    button("sbCV")->click();
    QCOMPARE(messages_.size(), 2);
    window_->findChild<QToolButton*>("tbBattery")->click();
    QCOMPARE(messages_.size(), 3);
    QVERIFY(button("sbCC")->isChecked());
    QTest::qWait(1000);
    const std::vector<int> codes = codesOf(*load_);
    QCOMPARE(countOf(codes, 33), inputRequests);
    QCOMPARE(countOf(codes, 42), 0L);
    QCOMPARE(countOf(codes, 40), 0L);
    QVERIFY(!load_->snapshot().settings.inputOn);

    toggle("iSwitchToggleCtrl")->click();
    QTRY_VERIFY_WITH_TIMEOUT(load_->snapshot().settings.pcControl, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!window_->findChild<QTimer*>("Timer1")->isActive(), kWait);  // readings batch back
    toggle("iSwitchShort")->click();  // the short switch needs no PC control check
    QTRY_VERIFY_WITH_TIMEOUT(int(load_->snapshot().settings.runMode) == 1, kWait);
  }

  void shortRefusedUnderPanelControlShowsTheRefusalAndTheLinkStaysUp() {
    start("VL150");
    waitForReadings();
    toggle("iSwitchToggleCtrl")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!load_->snapshot().settings.pcControl, kWait);
    waitForReadings();
    toggle("iSwitchShort")->click();  // the load refuses the run mode while the panel has control
    QTRY_COMPARE_WITH_TIMEOUT(label("StatusPanelLoad")->text(), text(44), kWait);
    QCOMPARE(label("StatusPanelComm")->text(), text(55));
    waitForReadings();  // the batch moved on past the refusal: readings keep coming
    QVERIFY(!toggle("iSwitchShort")->isChecked());
    QCOMPARE(int(load_->snapshot().settings.runMode), 0);
    QCOMPARE(label("StatusPanelComm")->text(), text(55));
  }

  void refusedStatusSendsTheSameStepAgain() {
    data_ = std::make_unique<DataDir>();
    StatusOnlyLoad scripted(loadlink::code::ReadBarCode);
    data_->mapPorts({{1, scripted.devicePath()}});
    window_ = startedWindow(*data_);
    QTRY_VERIFY_WITH_TIMEOUT(std::count(scripted.codes().begin(), scripted.codes().end(), 106) > 0, kWait);
    // 0x90 to the bar-code request: the bar-code request goes out again, and only the accepted
    // one moves the batch on to the model request.
    const std::vector<int>& codes = scripted.codes();
    const auto model = std::find(codes.begin(), codes.end(), 106);
    QVERIFY2(codes.front() == 32 && std::all_of(codes.begin() + 1, model, [](int code) { return code == 107; }) &&
                 model - codes.begin() >= 3,
             qPrintable(joined(codes)));
  }

  void stepSentTwiceAndAnsweredTwiceMovesOnOnce() {
    data_ = std::make_unique<DataDir>();
    StatusOnlyLoad scripted(-1);
    data_->mapPorts({{1, scripted.devicePath()}});
    window_ = startedWindow(*data_);
    QTRY_VERIFY_WITH_TIMEOUT(scripted.codes().size() >= 2, kWait);
    // Only the test sends from here on: the poll tick, the answer timer and the watchdog are
    // stopped, so no timer can send the step a third time while its replies are held.
    for (const char* timer : {"TimerReadNewData", "TimerReceiveDataTime", "overtime"})
      window_->findChild<QTimer*>(timer)->stop();
    PollEngine& poll = window_->poll();
    QTRY_VERIFY_WITH_TIMEOUT(poll.readyToSend(), kWait);  // the last answer is in
    poll.Install(ModeBatch(1));
    scripted.hold();
    const std::size_t before = scripted.codes().size();
    poll.TimerReadNewDataTimer();  // the poll tick sends step 0
    QTRY_COMPARE_WITH_TIMEOUT(scripted.codes().size(), before + 1, kWait);
    poll.overtimeTimer();  // the watchdog sends it again before any answer
    QTRY_COMPARE_WITH_TIMEOUT(scripted.codes().size(), before + 2, kWait);
    for (int answer = 0; answer < 2; ++answer) {
      // Each reply is dispatched on its own before the next one is released.
      const bool received = window_->link().ReceiveIndicator();
      scripted.sendHeldReply();
      QTRY_VERIFY_WITH_TIMEOUT(window_->link().ReceiveIndicator() != received, kWait);
    }
    QCOMPARE(int(poll.stepIndex()), 1);
  }

  void linkDownIsReportedAndRecoversByItself() {
    start("VL150");
    waitForReadings();
    load_->setAnswering(false);
    QTRY_COMPARE_WITH_TIMEOUT(label("StatusPanelComm")->text(), text(56), kWait);
    QVERIFY(!window_->findChild<QWidget*>("PanelOperationMode")->isEnabled());
    QVERIFY(!toggle("iSwitchToggleRun")->isEnabled());
    const auto silentRequests = load_->snapshot().requestCount;
    waitForRequestCount(silentRequests + 1);  // the step is sent again
    QVERIFY(window_->isEnabled());  // the window stays responsive
    load_->setAnswering(true);
    QTRY_COMPARE_WITH_TIMEOUT(label("StatusPanelComm")->text(), text(55), kWait);
    QVERIFY(window_->findChild<QWidget*>("PanelOperationMode")->isEnabled());
    waitForReadings();
  }

  void severalPortsStartIdentifyAndPollEveryLoad() {
    data_ = std::make_unique<DataDir>();
    ConfigFile config = configWithSteps();
    config.record.setSinglePortMode(false);
    config.entries = {{1, 0}, {2, 0}};
    data_->writeConfig(config);
    load_ = simulatedLoad(data_->file("load-COM1"), "VL150");
    auto second = simulatedLoad(data_->file("load-COM2"), "VL150");
    data_->mapPorts({{1, data_->file("load-COM1")}, {2, data_->file("load-COM2")}});
    window_ = startedWindow(*data_);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QVERIFY(!window_->connection().singlePortActive());
    waitForReadings();
    QVERIFY(label("StatusPanelModel")->text().contains("VL150"));
    QCOMPARE(label("StatusPanelComm")->text(), text(55));
    // Every request goes to both loads; the knob's current is shared between them.
    toggle("iSwitchToggleRun")->click();
    QTRY_VERIFY_WITH_TIMEOUT(load_->snapshot().settings.inputOn && second->snapshot().settings.inputOn, kWait);
    setKnob(2.0);
    QTRY_VERIFY_WITH_TIMEOUT(load_->snapshot().settings.setpoints[0] == 1.0, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(second->snapshot().settings.setpoints[0] == 1.0, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(readout("iSevenSegmentSetupValue")->value(), 2.0, kWait);
    // One load taken under panel control makes the pair no one load: status panel 1 says so,
    // until both are under PC control again.
    second->setPcControl(false);
    QTRY_COMPARE_WITH_TIMEOUT(label("StatusPanelLoad")->text(), QStringLiteral("Loads differ: state"), kWait);
    second->setPcControl(true);
    QTRY_COMPARE_WITH_TIMEOUT(label("StatusPanelLoad")->text(), QString(), kWait);
    window_.reset();
  }

  void knobKeepsTheLoadsSetpointOfEachMode() {
    start("VL150");
    waitForReadings();
    setKnob(5.0);
    QTRY_COMPARE_WITH_TIMEOUT(load_->snapshot().settings.setpoints[0], 5.0, kWait);
    auto* knob = window_->findChild<SetpointKnob*>("iKnobVoltage");
    button("sbCV")->click();
    QTRY_COMPARE_WITH_TIMEOUT(int(load_->snapshot().settings.mode), 1, kWait);
    waitForReadings();
    // The load's CV setpoint, not the 5 of CC in volts; the first nudge starts from it.
    const double cvSetpoint = load_->snapshot().settings.setpoints[1];
    QCOMPARE(knob->position(), cvSetpoint);
    QCOMPARE(readout("iSevenSegmentSetupValue")->value(), cvSetpoint);
    button("sbCC")->click();
    QTRY_COMPARE_WITH_TIMEOUT(int(load_->snapshot().settings.mode), 0, kWait);
    waitForReadings();
    QCOMPARE(knob->position(), 5.0);
  }

  void knobIsLockedWhileASequenceRuns() {
    start("VL150");
    waitForReadings();
    auto* knob = window_->findChild<SetpointKnob*>("iKnobVoltage");
    QVERIFY(knob->isEnabled());
    window_->poll().setSequenceRunning(true);
    waitForReadings();
    QVERIFY(!knob->isEnabled());
    QVERIFY(toggle("iSwitchToggleRun")->isEnabled());
    QVERIFY(window_->findChild<QWidget*>("PanelOperationMode")->isEnabled());
    window_->poll().setSequenceRunning(false);
    waitForReadings();
    QVERIFY(knob->isEnabled());
  }

  void closeOpensTheShortAndSwitchesTheInputOff() {
    start("VL150");
    waitForReadings();
    toggle("iSwitchToggleRun")->click();
    QTRY_VERIFY_WITH_TIMEOUT(load_->snapshot().settings.inputOn, kWait);
    toggle("iSwitchShort")->click();
    QTRY_VERIFY_WITH_TIMEOUT(load_->snapshot().settings.runMode == loadsim::RunMode::Short, kWait);
    waitForReadings();
    QVERIFY(toggle("iSwitchShort")->isChecked());  // accepted by the load
    window_->close();
    const loadsim::LoadSnapshot after = load_->snapshot();
    QCOMPARE(int(after.settings.runMode), int(loadsim::RunMode::Normal));
    QVERIFY(!after.settings.inputOn);
    // The close's requests (the two repeat until the window is gone) begin with the run mode.
    const std::vector<int> codes = after.recentCodes;
    const auto closing = std::find_if(codes.rbegin(), codes.rend(), [](int code) { return code != 93 && code != 33; });
    QVERIFY2(closing != codes.rbegin() && *std::prev(closing) == 93, qPrintable(joined(codes)));
  }

  void goNgPanelShowingEndsACycleOnEveryReading() {
    start("VL150");
    waitForReadings();
    window_->findChild<QWidget*>("PanelGoNg")->show();
    const auto before = load_->snapshot().requestCount;
    waitForRequestCount(before + 8);
    const std::vector<int> codes = codesOf(*load_);
    const std::vector<int> last(codes.end() - 4, codes.end());
    QVERIFY2(last == (std::vector<int>{43, 95, 43, 95}) || last == (std::vector<int>{95, 43, 95, 43}), qPrintable(joined(codes)));
  }

 private:
  void start(const std::string& model, bool freshData = true) {
    if (freshData) data_ = std::make_unique<DataDir>();
    data_->writeConfig(configWithSteps());
    load_ = simulatedLoad(data_->file("load-COM1"), model);
    data_->mapPorts({{1, data_->file("load-COM1")}});
    window_ = startedWindow(*data_);
  }
  void waitForRequestCount(std::uint64_t count) {
    QTRY_VERIFY_WITH_TIMEOUT(load_->snapshot().requestCount >= count, kWait);
  }
  // Waits until a few more readings answers have been shown: each adds a point to the current plot.
  void waitForReadings() {
    const int before = shownReadings();
    QTRY_VERIFY_WITH_TIMEOUT(shownReadings() >= before + 3, kWait);
  }
  int shownReadings() const { return window_->findChild<QCustomPlot*>("iPlotCurrent")->graph(0)->dataCount(); }
  void setKnob(double amps) {
    auto* knob = window_->findChild<SetpointKnob*>("iKnobVoltage");
    knob->setPosition(amps - 0.1);
    QTest::keyClick(knob, Qt::Key_Up);  // one arrow step of 0.1 A
    QCOMPARE(knob->position(), amps);
  }
  QString text(int number) const { return window_->language().GetText(number); }
  QLabel* label(const char* name) const { return window_->findChild<QLabel*>(name); }
  SevenSegmentReadout* readout(const char* name) const { return window_->findChild<SevenSegmentReadout*>(name); }
  ToggleSwitch* toggle(const char* name) const { return window_->findChild<ToggleSwitch*>(name); }
  QPushButton* button(const char* name) const { return window_->findChild<QPushButton*>(name); }
  LedRectangle* lamp(const char* caption) const {
    return window_->findChild<LedRectangle*>(QStringLiteral("iLedRectangle") + QLatin1String(caption));
  }

  QStringList messages_;
  std::unique_ptr<DataDir> data_;
  std::unique_ptr<loadsim::SimulatedPort> load_;
  std::unique_ptr<TFormMain> window_;
};

QTEST_MAIN(PollTest)
#include "poll_test.moc"
