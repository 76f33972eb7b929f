// The poll engine's rules against simulated loads in the test process, through the program's link
// interface: no window and no pseudo-terminal. The timers are the engine's own but never started by
// the test; each poll tick is called by hand and its answer dispatched before the next one.
#include "app/core/config_record.h"
#include "app/core/link_connection.h"
#include "app/core/load_batches.h"
#include "app/core/poll_engine.h"
#include "link/protocol/frame_codec.h"
#include "tests/app/core/in_process_load.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace veldar {
namespace {

using testing::InProcessLoads;
namespace code = loadlink::code;

// The language numbers of the status texts.
constexpr int kAcceptedText = 45, kRetryText = 41, kBadParameterText = 42, kUnknownCommandText = 43,
              kNotAllowedText = 44;

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "poll_engine_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Records what the engine asks the window to show.
class RecordingView final : public PollView {
 public:
  void ShowReadings(const LoadReadings& shown) override {
    readings = shown;
    ++readingsShown;
    if (onReadings) onReadings();
  }
  void ShowMode(int mode) override { modes.push_back(mode); }
  void ShowSetpoint(double value) override { setpoints.push_back(value); }
  void ShowLoadStatus(int languageNumber) override { statusText = languageNumber; }
  void ShowLinkState(bool up) override { linkUp = up; }
  void ShowLinkActivity(bool, bool) override {}
  void ShowListRunning(bool on) override { listRunning = on; }
  void ShowModel(const QString& code, bool inTable) override {
    model = code;
    modelInTable = inTable;
  }
  void EnableControls(bool on) override { online = on; }
  void RefreshModeView() override {}
  bool GoNgPanelShowing() const override { return goNgShowing; }
  void EndOfCycle() override {}
  void PortTestAnswer() override {}

  std::function<void()> onReadings;  // run after each readings answer is shown
  bool goNgShowing = false;
  LoadReadings readings;
  int readingsShown = 0;
  std::vector<int> modes;
  std::vector<double> setpoints;
  int statusText = -1;
  bool linkUp = false;
  bool listRunning = false;
  QString model;
  bool modelInTable = false;
  bool online = false;
};

class PollEngineTest : public ::testing::Test {
 protected:
  PollEngineTest() : loads_(&application()), connection_(loads_) {
    for (QTimer* timer : timers_) timer->setInterval(24 * 3600 * 1000);  // the test ticks by hand
    QString error;
    EXPECT_TRUE(ReadLoadTypeFile(QDir(QStringLiteral(VELDAR_BUILT_DATA_DIR)).filePath("LoadType.dat"), models_, error))
        << error.toStdString();
    config_ = DefaultConfig();
  }
  ~PollEngineTest() override {
    for (QTimer* timer : timers_) delete timer;
  }

  // Connects as configured: one load on COM1, or one load per listed port.
  void connect(const std::vector<int>& ports = {}) {
    if (ports.empty()) {
      loads_.addLoad(1);
    } else {
      config_.record.setSinglePortMode(false);
      for (int port : ports) {
        loads_.addLoad(port);
        config_.entries.push_back({port, 0});
      }
    }
    connection_.LoadFromConfig(config_);
    ASSERT_TRUE(connection_.StartupConnect(config_));
    engine_ = std::make_unique<PollEngine>(loads_, connection_, config_, models_, view_,
                                           PollTimers{timers_[0], timers_[1], timers_[2], timers_[3]});
    loads_.SetReceiveDataCallback([this] { engine_->LoadActiveXReceiveData(); });
    engine_->MarkConnected(true);
  }
  // A fresh load on COM1 and a new engine, identification pending.
  void reconnect() {
    loads_.SetReceiveDataCallback({});  // a reply still on its way goes to no engine
    engine_.reset();
    view_ = RecordingView();
    connect();
  }
  // One poll tick; whatever it sent is answered and dispatched.
  void tick() {
    engine_->TimerReadNewDataTimer();
    QCoreApplication::processEvents();
  }
  // Ticks until the readings batch has shown `count` more readings.
  void tickUntilReadings(int count = 2) {
    const int target = view_.readingsShown + count;
    for (int i = 0; i < 40 && view_.readingsShown < target; ++i) tick();
    ASSERT_GE(view_.readingsShown, target);
  }
  // Processes events until `done`; false when it did not come within a few seconds.
  bool processEventsUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
  }
  const std::vector<int>& requests(int port = 1) const { return loads_.requests(port); }
  int last(int port = 1) const { return requests(port).back(); }
  // Sets what the load holds behind the program's back, as its front panel would.
  void setOnLoad(int port, int command, double value) {
    loadlink::RequestValues values{value};
    loads_.load(port).Handle(*loadlink::Encode(command, loadlink::kAddressAll, values, false, 0));
  }

  InProcessLoads loads_;
  LinkConnection connection_;
  ConfigFile config_;
  TLoadTypeInfo models_;
  RecordingView view_;
  std::array<QTimer*, 4> timers_{new QTimer, new QTimer, new QTimer, new QTimer};
  std::unique_ptr<PollEngine> engine_;
};

TEST_F(PollEngineTest, IdentifiesSendsTheLimitsFromStepOneAndPollsTheReadings) {
  connect();
  tickUntilReadings(3);
  const std::vector<int> expected = {code::ControlMode,   code::ReadBarCode,   code::ReadModel,  code::SetMaxVoltage,
                                     code::SetMaxCurrent, code::SetMaxPower,   code::ReadMode,   code::ReadCcCurrent,
                                     code::ReadInputs,    code::ReadInputs,    code::ReadInputs};
  EXPECT_EQ(requests(), expected);
  EXPECT_EQ(view_.model, QStringLiteral("VL150"));
  EXPECT_TRUE(view_.modelInTable);
  EXPECT_EQ(engine_->panel().model().maxPower, loads_.load(1).model().maxPower);
  EXPECT_EQ(view_.modes, std::vector<int>{0});
  EXPECT_TRUE(view_.linkUp);
  EXPECT_TRUE(view_.online);
}

TEST_F(PollEngineTest, StatusAnswersShowTheirTextAndOnlyTheRetryStatusSendsTheStepAgain) {
  struct Case {
    std::uint8_t status;
    int text;
    bool advances;
  } cases[] = {
      {0x80, kAcceptedText, true},      {0x90, kRetryText, false},          {0xA0, kBadParameterText, true},
      {0xB0, kUnknownCommandText, true}, {0xC0, kNotAllowedText, true},     {0x55, 0, false},
  };
  connect();
  tickUntilReadings();
  for (const Case& c : cases) {
    engine_->Install(InputBatch(0, true));
    loads_.answerWithStatus(1, code::InputState, c.status);
    tick();
    EXPECT_EQ(last(), code::InputState);
    EXPECT_EQ(view_.statusText, c.text) << int(c.status);
    EXPECT_EQ(engine_->stepIndex(), c.advances ? 1 : 0) << int(c.status);
    tick();  // the same step again, or the next one
    EXPECT_EQ(last(), c.advances ? int(code::SetMode) : int(code::InputState)) << int(c.status);
    EXPECT_TRUE(view_.linkUp) << int(c.status);
  }
}

TEST_F(PollEngineTest, ARefusingPortOfSeveralIsTheOneWhoseStatusIsShown) {
  connect({3, 4});
  tickUntilReadings();
  EXPECT_EQ(requests(3), requests(4));  // every request went to both loads
  EXPECT_TRUE(view_.linkUp);
  for (int refusing : {3, 4}) {
    engine_->Install(InputBatch(0, true));
    loads_.answerWithStatus(refusing, code::InputState, 0xC0);
    tick();
    EXPECT_EQ(view_.statusText, kNotAllowedText) << refusing;
    EXPECT_EQ(engine_->stepIndex(), 1) << refusing;
  }
  // Both accepted: the loads share the current of the knob's setpoint.
  engine_->Install(SetpointBatch(0, 4.0));
  tickUntilReadings();
  EXPECT_EQ(view_.statusText, kAcceptedText);
  EXPECT_EQ(loads_.load(3).settings().setpoints[0], 2.0);
  EXPECT_EQ(loads_.load(4).settings().setpoints[0], 2.0);
  EXPECT_EQ(view_.setpoints.back(), 4.0);
}

// A click during identification replaces its batch; the answer still owed to the replaced batch
// must neither start the limits batch nor put the readings batch in the click's place.
TEST_F(PollEngineTest, AnAnswerOfAReplacedIdentificationKeepsTheClickedBatch) {
  for (const int clickedDuring : {code::ReadModel, code::ReadMode}) {
    SCOPED_TRACE(clickedDuring);
    reconnect();
    loads_.setHolding(true);
    for (int i = 0; i < 20; ++i) {
      tick();
      if (last() == clickedDuring) break;
      loads_.releaseReply();
    }
    ASSERT_EQ(last(), clickedDuring);  // sent, its answer held
    engine_->panel().setMode(1);
    engine_->Install(ModeBatch(1));
    loads_.setHolding(false);
    loads_.releaseReply();
    EXPECT_EQ(engine_->batchLength(), 3);
    EXPECT_EQ(engine_->stepIndex(), 0);
    EXPECT_EQ(engine_->modeIndex(), 1);
    tick();
    EXPECT_EQ(last(), code::SetMode);
    EXPECT_EQ(loads_.load(1).settings().mode, loadsim::Mode::Cv);
    tick();
    EXPECT_EQ(last(), code::ReadCvVoltage);
  }
}

// After a mode change the knob starts from the load's setpoint of the new mode, never from the
// number of the old one (5 A must not become 5 V).
TEST_F(PollEngineTest, TheKnobShowsTheLoadsSetpointOfTheModeShown) {
  connect();
  setOnLoad(1, code::SetCvVoltage, 12.5);
  tickUntilReadings();
  engine_->Install(SetpointBatch(0, 5.0));
  tickUntilReadings();
  EXPECT_EQ(view_.setpoints.back(), 5.0);
  EXPECT_EQ(engine_->panel().setpoint(0), 5.0);

  engine_->panel().setMode(1);
  engine_->Install(ModeBatch(1));
  TConfigRecord& record = config_.record;
  // Before the read-back the knob rests where the load draws least: the CV maximum.
  const KnobSettings resting = engine_->panel().knob(1, record, 0);
  EXPECT_EQ(resting.position, resting.maximum);
  EXPECT_EQ(resting.maximum, loads_.load(1).model().maxVoltage);
  tickUntilReadings();
  EXPECT_EQ(view_.setpoints.back(), 12.5);
  EXPECT_EQ(engine_->panel().knob(1, record, 0).position, 12.5);

  // A late CC read-back while CV is shown is kept for CC but not shown.
  const std::size_t shown = view_.setpoints.size();
  engine_->Install(ReadingsBatch(0));
  tick();
  EXPECT_EQ(last(), code::ReadCcCurrent);
  EXPECT_EQ(view_.setpoints.size(), shown);
  EXPECT_EQ(engine_->panel().setpoint(0), 5.0);
}

TEST_F(PollEngineTest, SwitchesFollowTheLoadsBitsAndTheShortFollowsWhatTheLoadTook) {
  connect();
  tickUntilReadings();
  EXPECT_FALSE(view_.readings.lamps.remoteSense);
  EXPECT_FALSE(view_.readings.shorted);
  setOnLoad(1, code::RemoteSense, 1);  // changed at the load
  tickUntilReadings();
  EXPECT_TRUE(view_.readings.lamps.remoteSense);

  engine_->InstallShort(true);
  tickUntilReadings();
  EXPECT_TRUE(view_.readings.shorted);
  EXPECT_EQ(loads_.load(1).settings().runMode, loadsim::RunMode::Short);

  // Refused (the load is under panel control): the switch shows the short the load still holds,
  // and the refusal, not a dead link.
  loads_.answerWithStatus(1, code::RunMode, 0xC0);
  engine_->InstallShort(false);
  tick();
  EXPECT_EQ(view_.statusText, kNotAllowedText);
  EXPECT_TRUE(view_.linkUp);
  EXPECT_EQ(engine_->stepIndex(), 1);
  tickUntilReadings();
  EXPECT_TRUE(view_.readings.shorted);

  // What the load reports as its work mode wins.
  setOnLoad(1, code::RunMode, 0);
  engine_->Install({{[](LoadLink& link, std::int16_t i) { link.SetGetLoadWorkMode(i); }}});
  tick();
  EXPECT_EQ(last(), code::ReadRunMode);
  engine_->Install(ReadingsBatch(0));
  tickUntilReadings();
  EXPECT_FALSE(view_.readings.shorted);
}

TEST_F(PollEngineTest, ListModeAndWorkModeAnswers) {
  struct Case {
    int request;
    std::uint8_t answer;
    std::vector<int> modesShown;
    bool listRunning;
    bool shorted;
  } cases[] = {
      {code::ReadListOperationMode, 2, {2}, false, false},
      {code::ReadListOperationMode, 5, {}, false, false},  // not a mode: nothing shown
      {code::ReadRunMode, 3, {}, true, false},
      {code::ReadRunMode, 1, {}, false, true},
      {code::ReadRunMode, 0, {}, false, false},
  };
  connect();
  tickUntilReadings();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.request << " " << int(c.answer));
    view_.modes.clear();
    const int request = c.request;
    engine_->Install({{[request](LoadLink& link, std::int16_t i) {
      if (request == code::ReadRunMode)
        link.SetGetLoadWorkMode(i);
      else
        link.SetGetLoadListOperationMode(i);
    }}});
    loads_.answerWithByte(1, c.request, c.answer);
    tick();
    EXPECT_EQ(last(), c.request);
    EXPECT_EQ(view_.modes, c.modesShown);
    EXPECT_EQ(view_.listRunning, c.listRunning);
    EXPECT_EQ(engine_->panel().shorted(), c.shorted);
    EXPECT_EQ(engine_->stepIndex(), 0);  // the one-step batch ended its cycle
  }
}

TEST_F(PollEngineTest, ALoadThatStopsAnsweringIsReportedDownAndTheSameStepGoesAgain) {
  connect();
  tickUntilReadings();
  engine_->setSequenceRunning(true);
  loads_.setAnswering(1, false);
  tick();
  const std::size_t sent = requests().size();
  engine_->overtimeTimer();
  EXPECT_FALSE(view_.linkUp);
  EXPECT_FALSE(view_.online);
  EXPECT_FALSE(engine_->sequenceRunning());
  EXPECT_EQ(requests().size(), sent + 1);
  EXPECT_EQ(requests()[sent], requests()[sent - 1]);
  loads_.setAnswering(1, true);
  engine_->TimerReceiveDataTimeTimer();
  tickUntilReadings();
  EXPECT_TRUE(view_.linkUp);
  EXPECT_TRUE(view_.online);
}

// A lost reply is plain once it is overdue: the same request goes out again at once, without the
// 3 s answer timer or the watchdog (whose intervals the test never lets pass), and the link stays
// up. A load that has gone silent gets only a bounded number of such resends.
TEST_F(PollEngineTest, ALostReplyIsSentAgainOnceOverdueAndOnlyABoundedNumberOfTimes) {
  connect();
  tickUntilReadings();
  timers_[0]->start();  // polling runs; its tick never comes within the test
  for (const bool fastFraming : {false, true}) {
    engine_->SetReplyTiming(fastFraming, 9600);
    const int shown = view_.readingsShown;
    loads_.loseReplies(1, 2);
    const std::size_t before = requests().size();
    engine_->TimerReadNewDataTimer();
    ASSERT_TRUE(processEventsUntil([&] { return engine_->readyToSend(); })) << fastFraming;
    ASSERT_EQ(requests().size(), before + 3) << fastFraming;
    EXPECT_EQ(requests()[before + 1], requests()[before]);
    EXPECT_EQ(requests()[before + 2], requests()[before]);
    EXPECT_TRUE(view_.linkUp);
    EXPECT_TRUE(view_.online);
    tickUntilReadings(1);
    EXPECT_GT(view_.readingsShown, shown);
  }
  // With fast framing a missing reply is plain within a few tens of milliseconds at 9600 baud.
  EXPECT_LT(engine_->replyOverdueMs(), 100);

  loads_.setAnswering(1, false);
  const std::size_t silent = requests().size();
  engine_->TimerReadNewDataTimer();
  ASSERT_TRUE(processEventsUntil([&] { return requests().size() == silent + 1 + kMaxPromptResends; }));
  const QDeadlineTimer settle(engine_->replyOverdueMs() * 4);
  while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(requests().size(), silent + 1 + kMaxPromptResends);
  EXPECT_TRUE(view_.linkUp);  // down only when the watchdog fires
  engine_->overtimeTimer();
  EXPECT_FALSE(view_.linkUp);
  // The first answer brings it back, and with it prompt resends.
  loads_.setAnswering(1, true);
  engine_->TimerReceiveDataTimeTimer();
  tickUntilReadings(1);
  EXPECT_TRUE(view_.linkUp);
  ASSERT_TRUE(processEventsUntil([&] { return engine_->readyToSend(); }));  // no answer still to come
  loads_.loseReplies(1, 1);
  const std::size_t back = requests().size();
  engine_->TimerReadNewDataTimer();
  EXPECT_TRUE(processEventsUntil([&] { return requests().size() == back + 2 && engine_->readyToSend(); }));
  timers_[0]->stop();
}

// A reply that was slow, not lost: the request sent again gets a second answer. The next step waits
// for it instead of taking it for its own, so the batch moves on once per step.
TEST_F(PollEngineTest, ASecondAnswerToARequestSentAgainDoesNotPassForTheNextStepsAnswer) {
  connect();
  tickUntilReadings();
  timers_[0]->start();
  engine_->Install(SafeStateBatch([] {}));  // two settings, both answered with a status
  loads_.setHolding(true);
  const std::size_t before = requests().size();
  engine_->TimerReadNewDataTimer();
  ASSERT_TRUE(processEventsUntil([&] { return requests().size() == before + 2; }));  // sent again
  loads_.releaseReply();  // the first, slow reply
  ASSERT_TRUE(processEventsUntil([&] { return engine_->stepIndex() == 1; }));
  const std::size_t answered = requests().size();
  engine_->TimerReadNewDataTimer();  // the next step waits
  EXPECT_EQ(requests().size(), answered);
  while (loads_.heldReplies() > 0) loads_.releaseReply();  // the second answer
  QCoreApplication::processEvents();
  EXPECT_EQ(engine_->stepIndex(), 1);
  loads_.setHolding(false);
  ASSERT_TRUE(processEventsUntil([&] { return engine_->readyToSend(); }));
  engine_->TimerReadNewDataTimer();
  EXPECT_TRUE(processEventsUntil([&] { return engine_->stepIndex() == 0 && engine_->readyToSend(); }));
  EXPECT_EQ(requests().size(), answered + 1);
  timers_[0]->stop();
}

// A request sent while the reply to the one before is still on its way is answered after that
// reply: its own is overdue one overdue time after the late one came, so it goes out only once.
TEST_F(PollEngineTest, ARequestQueuedBehindALateReplyIsNotSentAgain) {
  connect();
  tickUntilReadings();
  timers_[0]->start();
  engine_->SetReplyTiming(false, 300);  // overdue after about a second: the event loop's latency does not count
  const int overdueMs = engine_->replyOverdueMs();
  const auto processEventsFor = [](int ms) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  };
  loads_.setHolding(true);
  const std::size_t before = requests().size();
  engine_->TimerReadNewDataTimer();  // a read of the readings batch; its reply is slow
  engine_->Install(SetpointBatch(engine_->modeIndex(), 1.0));
  engine_->SendFirstStepNow();  // the setpoint goes out at once, behind it
  ASSERT_EQ(requests().size(), before + 2);
  const int setpoint = requests().back();
  processEventsFor(overdueMs / 2);
  loads_.releaseReply();  // the read's reply, late
  processEventsFor(overdueMs * 3 / 4);  // past the setpoint's overdue time counted from its send
  EXPECT_EQ(requests().size(), before + 2) << "the setpoint went out again";
  loads_.releaseReply();
  loads_.setHolding(false);
  EXPECT_TRUE(processEventsUntil([&] { return engine_->stepIndex() == 1; }));
  EXPECT_EQ(std::count(requests().begin() + long(before), requests().end(), setpoint), 1);
  timers_[0]->stop();
}

// Identification goes on through lost replies: each is sent again once overdue.
TEST_F(PollEngineTest, IdentificationSendsALostRequestAgain) {
  connect();
  engine_->SetFastPolling(true, 0);
  timers_[0]->start();
  loads_.loseReplies(1, 1);
  engine_->TimerReadNewDataTimer();  // the tick that starts identification
  EXPECT_TRUE(processEventsUntil([&] { return view_.modelInTable && view_.readingsShown > 0; }));
  EXPECT_EQ(requests()[1], requests()[0]);  // PC control, sent again
  EXPECT_TRUE(view_.linkUp);
  timers_[0]->stop();
}

// Fast polling changes only when a step goes out: a batch cycle (identification, limits, the
// readings batch, a clicked batch, the readings again) puts the same requests on the wire in the
// same order as the poll tick does. The clicked batch is installed after the same readings answer
// in both runs, and the requests are taken at the same answer.
TEST_F(PollEngineTest, FastPollingPutsTheSameRequestsInTheSameOrderAsTheTick) {
  constexpr int kClickAfterReadings = 3;
  constexpr int kLastReadings = 7;
  for (const bool goNgShowing : {false, true}) {
    std::vector<int> wire[2];
    for (const bool fast : {false, true}) {
      reconnect();
      view_.goNgShowing = goNgShowing;
      const std::size_t before = requests().size();
      bool done = false;
      view_.onReadings = [&, fast] {
        if (view_.readingsShown == kClickAfterReadings) engine_->Install(InputBatch(0, true));
        if (view_.readingsShown != kLastReadings) return;
        wire[fast].assign(requests().begin() + static_cast<std::ptrdiff_t>(before), requests().end());
        done = true;
      };
      if (fast) {
        engine_->SetFastPolling(true, 0);
        timers_[0]->start();  // polling runs; its tick never comes within the test
        engine_->TimerReadNewDataTimer();  // the tick that starts identification
        EXPECT_TRUE(processEventsUntil([&] { return done; })) << goNgShowing;
        timers_[0]->stop();
      } else {
        for (int i = 0; i < 60 && !done; ++i) tick();
      }
      view_.onReadings = {};
      ASSERT_TRUE(done) << "fast " << fast << " GO/NG " << goNgShowing;
    }
    EXPECT_EQ(wire[1], wire[0]) << goNgShowing;
    EXPECT_NE(std::find(wire[0].begin(), wire[0].end(), int(code::InputState)), wire[0].end());
    EXPECT_EQ(std::count(wire[0].begin(), wire[0].end(), int(code::ReadInputs)), kLastReadings);
  }
}

// Fast polling sends the next step on its own only while polling runs: with the poll timer stopped
// (the configuration dialog is open, a port test runs) an answer leaves the next step unsent.
TEST_F(PollEngineTest, FastPollingSendsOnItsOwnOnlyWhilePollingRuns) {
  connect();
  tickUntilReadings();
  engine_->SetFastPolling(true, 0);
  timers_[0]->start();
  tick();
  const std::size_t running = requests().size();
  EXPECT_TRUE(processEventsUntil([&] { return requests().size() >= running + 3; }));
  timers_[0]->stop();
  EXPECT_TRUE(processEventsUntil([&] { return engine_->readyToSend(); }));  // the last answer is in
  const std::size_t stopped = requests().size();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();  // a zero-delay send would run here
  EXPECT_EQ(requests().size(), stopped);
  EXPECT_TRUE(engine_->readyToSend());
}

}  // namespace
}  // namespace veldar
