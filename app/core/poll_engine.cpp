#include "app/core/poll_engine.h"

#include "app/core/config_record.h"
#include "app/core/link_connection.h"
#include "app/core/mode_rules.h"
#include "link/tavrix/tavrix_ctrl.h"

#include <QTimer>

namespace veldar {

namespace {

// Answer codes.
constexpr int kNoAnswer = 0x00;
constexpr int kStatusAnswer = 0x12;
constexpr int kOperationModeAnswer = 0x29;
constexpr int kSetpointAnswers[] = {0x2B, 0x2D, 0x2F, 0x31};
constexpr int kListOperationModeAnswer = 0x3B;
constexpr int kWorkModeAnswer = 0x5E;
constexpr int kReadingsAnswer = 0x5F;
constexpr int kModelAnswer = 0x6A;
constexpr int kBarCodeAnswer = 0x6B;
constexpr int kListWorkMode = 3;

// Language strings of the status and link panels.
constexpr int kLinkUpText = 55;
constexpr int kLinkDownText = 56;

// Status byte of a status answer: the text it shows and whether the batch moves on.
struct StatusMeaning {
  std::uint8_t status;
  int text;
  bool advances;
};
constexpr StatusMeaning kStatusMeanings[] = {
    {0x80, 45, true}, {0x90, 41, false}, {0xA0, 42, true}, {0xB0, 43, true}, {0xC0, 44, true},
};

bool isSetpointAnswer(int code) {
  for (int answer : kSetpointAnswers)
    if (code == answer) return true;
  return false;
}

}  // namespace

PollEngine::PollEngine(tavrix::CTavrixCtrl& link, const LinkConnection& connection, const ConfigFile& config,
                       PollView& view, PollTimers timers)
    : link_(link), connection_(connection), config_(config), view_(view), timers_(timers) {
  QObject::connect(timers_.poll, &QTimer::timeout, timers_.poll, [this] { TimerReadNewDataTimer(); });
  QObject::connect(timers_.answer, &QTimer::timeout, timers_.answer, [this] { TimerReceiveDataTimeTimer(); });
  QObject::connect(timers_.watchdog, &QTimer::timeout, timers_.watchdog, [this] { overtimeTimer(); });
  QObject::connect(timers_.controlFollowUp, &QTimer::timeout, timers_.controlFollowUp, [this] { Timer1Timer(); });
}

void PollEngine::fill(const PollBatch& batch) {
  identificationTrigger_ = 0;
  identificationPending_ = false;
  batchLength_ = static_cast<std::int32_t>(batch.size());
  link_.SetLoadStepsCount(static_cast<std::int16_t>(batchLength_));
  for (std::size_t index = 0; index < batch.size(); ++index) batch[index](link_, static_cast<std::int16_t>(index));
}

void PollEngine::Install(const PollBatch& batch) {
  stepIndex_ = 0;
  // A step of the replaced batch still waiting for its answer: that answer must not count as the
  // answer to the new batch's step 0, or step 0 (the user's command) would never be sent.
  answerOfReplacedBatch_ = !readyToSend_;
  fill(batch);
}

void PollEngine::SendFirstStepNow() {
  answerOfReplacedBatch_ = false;  // sending purges the line: the old answer is gone
  sendStep(0);
  readyToSend_ = false;
  timers_.answer->start();
}

PollBatch PollEngine::IdentificationBatch() {
  return {
      [](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadControlMode(i, 1); },
      [](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetGetLoadBarCode(i); },
      [](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadReadModel(i); },
      [](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadReadOperationMode(i); },
  };
}

PollBatch PollEngine::LimitsBatch() const {
  const TConfigRecord& record = config_.record;
  const double maxVoltage = MaximumToSend(record.step(kModeCv, StepKind::Maximum), model_.maxVoltage);
  const double maxCurrent = MaximumToSend(record.step(kModeCc, StepKind::Maximum), model_.maxCurrent);
  const double maxPower = MaximumToSend(record.step(kModeCw, StepKind::Maximum), model_.maxPower);
  return {
      [](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadControlMode(i, 1); },
      [maxVoltage](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadMaxVoltage(i, maxVoltage); },
      [maxCurrent](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadMaxCurrent(i, maxCurrent); },
      [maxPower](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadMaxPower(i, maxPower); },
      [](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadReadOperationMode(i); },
      [](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetGetLoadWorkMode(i); },
      [](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadReadGoNgData(i); },
  };
}

PollBatch PollEngine::ReadingsBatch() const {
  const std::int16_t mode = modeIndex_;
  return {
      [mode](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadReadOperationModeValue(i, mode); },
      [](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadReadGoNgData(i); },
  };
}

PollBatch PollEngine::SettingBatch(PollBatch settings) const {
  PollBatch readBack = ReadingsBatch();
  settings.insert(settings.end(), readBack.begin(), readBack.end());
  return settings;
}

StepWriter PollEngine::OperationModeStep() const {
  const std::int16_t mode = modeIndex_;
  return [mode](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadOperationMode(i, mode); };
}

void PollEngine::StartIdentification() {
  Install(IdentificationBatch());
  // Step 0 is out: the next tick waits for its answer (or the answer timer) instead of sending it
  // again while the reply is still on the line.
  SendFirstStepNow();
}

void PollEngine::SetLoadMaxValue() { Install(LimitsBatch()); }

void PollEngine::MarkConnected(bool readyToSend) {
  stepIndex_ = 0;
  identificationPending_ = true;
  identificationTrigger_ = kIdentificationTriggerReady;
  readyToSend_ = readyToSend;
}

void PollEngine::InstallSafeStateBatch() {
  Install({
      [](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadRunMode(i, 0); },
      [](tavrix::CTavrixCtrl& link, std::int16_t i) { link.SetLoadInputState(i, 0); },
  });
  readyToSend_ = true;  // sent at the next tick whatever was in flight
  answerOfReplacedBatch_ = false;
}

void PollEngine::TimerReadNewDataTimer() {
  if (!identificationPending_) {
    if (!timers_.watchdog->isActive()) timers_.watchdog->start();
    if (stepIndex_ < batchLength_ && readyToSend_) {
      timers_.answer->start();
      toggleTx();
      sendStep(stepIndex_);
      readyToSend_ = false;
    }
    return;
  }
  if (identificationTrigger_ < kIdentificationTriggerReady) return;
  identificationTrigger_ = 0;
  setRx(false);
  StartIdentification();
  linkUp_ = false;
  view_.ShowLinkState(false);
  sequenceRunning_ = false;
  view_.EnableControls(false);
}

void PollEngine::TimerReceiveDataTimeTimer() {
  readyToSend_ = true;
  answerOfReplacedBatch_ = false;
}

void PollEngine::sendStep(std::int16_t index) {
  stepAnswered_ = false;
  link_.SetLoadSendOneCommBuf(index);
}

void PollEngine::overtimeTimer() {
  sendStep(stepIndex_);
  reportLinkDown();
}

void PollEngine::reportLinkDown() {
  linkUp_ = false;
  view_.ShowLinkState(false);
  sequenceRunning_ = false;
  view_.EnableControls(false);
}

void PollEngine::Timer1Timer() {
  identificationTrigger_ = 0;
  stepIndex_ = 0;
  identificationPending_ = false;
  Install(ReadingsBatch());
  timers_.controlFollowUp->stop();
}

void PollEngine::LoadActiveXReceiveData() {
  timers_.answer->stop();
  readyToSend_ = true;
  if (connection_.portTestActive()) {
    view_.PortTestAnswer();
    return;
  }
  timers_.watchdog->stop();
  view_.EnableControls(true);
  const bool ofReplacedBatch = answerOfReplacedBatch_;
  answerOfReplacedBatch_ = false;
  dispatch(ofReplacedBatch);
}

std::int16_t PollEngine::statusPort() const {
  if (connection_.singlePortActive()) return static_cast<std::int16_t>(config_.record.portIndex() + 1);
  return static_cast<std::int16_t>(connection_.portTable()[0]);
}

void PollEngine::dispatch(bool ofReplacedBatch) {
  const int code = link_.GetLoadIsHaveNewData();
  const std::int16_t port = statusPort();
  const auto status = static_cast<std::uint8_t>(link_.GetLoadReturnParam(port));
  if (code == kNoAnswer) {
    setRx(false);
  } else {
    linkUp_ = true;
    view_.ShowLinkState(true);
    setRx(!rx_);
    bool advance = true;
    if (code == kStatusAnswer) {
      int text = 0;
      advance = false;
      for (const StatusMeaning& meaning : kStatusMeanings) {
        if (meaning.status != status) continue;
        text = meaning.text;
        advance = meaning.advances;
      }
      view_.ShowLoadStatus(text);
    } else if (code == kOperationModeAnswer) {
      // A mode outside 0..3 is not shown; the readings batch goes on with the mode shown before.
      const int mode = link_.GetLoadOperationMode(port);
      if (IsMode(mode)) {
        modeIndex_ = static_cast<std::uint8_t>(mode);
        view_.ShowMode(mode);
      }
      fill(ReadingsBatch());
      view_.RefreshModeView();
    } else if (isSetpointAnswer(code)) {
      view_.ShowSetpoint(link_.GetLoadOperationModeValue());
    } else if (code == kListOperationModeAnswer) {
      const int mode = link_.GetLoadListOperationMode();
      if (IsMode(mode)) {
        modeIndex_ = static_cast<std::uint8_t>(mode);
        view_.ShowMode(mode);
      }
    } else if (code == kWorkModeAnswer) {
      view_.ShowListRunning(link_.GetLoadWorkMode() == kListWorkMode);
    } else if (code == kReadingsAnswer) {
      view_.ShowReadings();
      advance = view_.GoNgPanelShowing();
    } else if (code == kModelAnswer) {
      view_.IdentifyModel();
      SetLoadMaxValue();
    } else if (code != kBarCodeAnswer) {
      advance = false;
    }
    // The watchdog and the poll tick can both send the same step (their 3 s timers run in step);
    // when the load answers both, only the first answer moves the batch on, or the next step
    // would be skipped.
    if (advance && !ofReplacedBatch && !stepAnswered_) {
      ++stepIndex_;
      stepAnswered_ = true;
    }
  }
  if (stepIndex_ >= batchLength_) {
    view_.EndOfCycle();
    stepIndex_ = 0;
  }
}

void PollEngine::toggleTx() {
  tx_ = !tx_;
  view_.ShowLinkActivity(tx_, rx_);
}

void PollEngine::setRx(bool on) {
  rx_ = on;
  view_.ShowLinkActivity(tx_, rx_);
}

}  // namespace veldar
