#include "app/core/poll_engine.h"

#include "app/core/config_record.h"
#include "app/core/link_connection.h"
#include "app/core/load_batches.h"
#include "app/core/model_alias.h"
#include "app/core/setpoint_check.h"

#include <QTimer>

#include <algorithm>

namespace veldar {

namespace {

// Answer codes.
constexpr int kNoAnswer = 0x00;
constexpr int kStatusAnswer = 0x12;
constexpr int kOperationModeAnswer = 0x29;
constexpr int kSetpointAnswers[kModeCount] = {0x2B, 0x2D, 0x2F, 0x31};  // CC, CV, CW, CR
constexpr int kListOperationModeAnswer = 0x3B;
constexpr int kWorkModeAnswer = 0x5E;
constexpr int kReadingsAnswer = 0x5F;
constexpr int kModelAnswer = 0x6A;
constexpr int kBarCodeAnswer = 0x6B;
// Work modes the load reports.
constexpr int kShortWorkMode = 1;
constexpr int kListWorkMode = 3;

constexpr std::uint8_t kStatusAccepted = 0x80;

// Status byte of a status answer: the text it shows and whether the batch moves on.
struct StatusMeaning {
  std::uint8_t status;
  int text;
  bool advances;
};
constexpr StatusMeaning kStatusMeanings[] = {
    {kStatusAccepted, 45, true}, {0x90, 41, false}, {0xA0, 42, true}, {0xB0, 43, true}, {0xC0, 44, true},
};

// The mode whose setpoint answer `code` is, or -1.
int setpointAnswerMode(int code) {
  for (int mode = 0; mode < kModeCount; ++mode)
    if (code == kSetpointAnswers[mode]) return mode;
  return -1;
}

}  // namespace

PollEngine::PollEngine(LoadLink& link, const LinkConnection& connection, const ConfigFile& config,
                       const TLoadTypeInfo& models, PollView& view, PollTimers timers)
    : link_(link), connection_(connection), config_(config), models_(models), view_(view), timers_(timers) {
  QObject::connect(timers_.poll, &QTimer::timeout, timers_.poll, [this] { TimerReadNewDataTimer(); });
  QObject::connect(timers_.answer, &QTimer::timeout, timers_.answer, [this] { TimerReceiveDataTimeTimer(); });
  QObject::connect(timers_.watchdog, &QTimer::timeout, timers_.watchdog, [this] { overtimeTimer(); });
  QObject::connect(timers_.controlFollowUp, &QTimer::timeout, timers_.controlFollowUp, [this] { Timer1Timer(); });
  fastSend_.setSingleShot(true);
  fastSend_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&fastSend_, &QTimer::timeout, &fastSend_, [this] { fastSendTimeout(); });
  firstStepWait_.setSingleShot(true);
  QObject::connect(&firstStepWait_, &QTimer::timeout, &firstStepWait_, [this] { sendFirstStep(); });
  replyOverdue_.setSingleShot(true);
  replyOverdue_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&replyOverdue_, &QTimer::timeout, &replyOverdue_, [this] { replyOverdue(); });
}

void PollEngine::SetReplyTiming(bool fastFraming, int baud) { replyOverdueMs_ = ReplyOverdueMs(fastFraming, baud); }

QString PollEngine::checkSetpoint(int mode, double value) const {
  return CheckSetpoint(mode, value, panel_.model(), config_.record);
}

void PollEngine::SetFastPolling(bool on, int minimumSpacingMs) {
  fastPolling_ = on;
  minimumSpacingMs_ = std::max(0, minimumSpacingMs);
  if (!on) fastSend_.stop();
}

void PollEngine::fill(PollBatch batch) {
  identificationTrigger_ = 0;
  identificationPending_ = false;
  batch_ = std::move(batch);
  batchLength_ = static_cast<std::int32_t>(batch_.size());
  link_.SetLoadStepsCount(static_cast<std::int16_t>(batchLength_));
  for (std::size_t index = 0; index < batch_.size(); ++index) batch_[index].write(link_, static_cast<std::int16_t>(index));
}

void PollEngine::Install(PollBatch batch) {
  firstStepWait_.stop();  // the step that waited belongs to the batch replaced now
  stepIndex_ = 0;
  // A step of the replaced batch still waiting for its answer: that answer must not count as the
  // answer to the new batch's step 0, or step 0 (the user's command) would never be sent.
  answerOfReplacedBatch_ = !readyToSend_;
  fill(std::move(batch));
}

void PollEngine::SendFirstStepNow() {
  readyToSend_ = false;  // the tick leaves step 0 to this send
  if (inFlight_.Confusable(link_.StepCommand(0))) {
    firstStepWait_.start(kFirstStepWaitMs);
    return;
  }
  sendFirstStep();
}

void PollEngine::sendFirstStep() {
  firstStepWait_.stop();
  // Whatever the replaced batch still gets is told apart by the request it answers.
  answerOfReplacedBatch_ = false;
  sendStep(0);
  readyToSend_ = false;
  timers_.answer->start();
}

void PollEngine::StartIdentification() {
  Install(IdentificationBatch());
  // Step 0 is out: the next tick waits for its answer (or the answer timer) instead of sending it
  // again while the reply is still on the line.
  SendFirstStepNow();
}

void PollEngine::SetLoadMaxValue() { Install(LimitsBatch(config_.record, panel_.model())); }

void PollEngine::MarkConnected(bool readyToSend) {
  firstStepWait_.stop();
  replyOverdue_.stop();
  holdingForLateReply_ = false;
  promptResends_ = 0;
  inFlight_.Reset();
  stepIndex_ = 0;
  identificationPending_ = true;
  identificationTrigger_ = kIdentificationTriggerReady;
  readyToSend_ = readyToSend;
}

void PollEngine::InstallControlMode(bool pc) {
  Install(ControlModeBatch(pc));
  timers_.controlFollowUp->start();
}

void PollEngine::InstallShort(bool shorted) {
  Install(ShortBatch(panel_.mode(), shorted, [this, shorted] { panel_.setShorted(shorted); }));
}

void PollEngine::InstallSafeStateBatch() {
  Install(SafeStateBatch([this] { panel_.setShorted(false); }));
  readyToSend_ = true;  // sent at the next tick whatever was in flight
  answerOfReplacedBatch_ = false;
}

void PollEngine::TimerReadNewDataTimer() {
  if (!identificationPending_) {
    sendDueStep();
    return;
  }
  if (identificationTrigger_ < kIdentificationTriggerReady) return;
  identificationTrigger_ = 0;
  setRx(false);
  StartIdentification();
  reportLinkDown();
}

void PollEngine::sendDueStep() {
  if (!timers_.watchdog->isActive()) timers_.watchdog->start();
  if (stepIndex_ < batchLength_ && readyToSend_) {
    timers_.answer->start();
    toggleTx();
    sendStep(stepIndex_);
    readyToSend_ = false;
  }
}

void PollEngine::scheduleFastSend() {
  if (!fastPolling_) return;
  const qint64 since = sinceSend_.isValid() ? sinceSend_.elapsed() : minimumSpacingMs_;
  fastSend_.start(static_cast<int>(std::max<qint64>(0, minimumSpacingMs_ - since)));
}

void PollEngine::fastSendTimeout() {
  // Polling stopped (the configuration dialog, a port test, closing) is resumed by the tick alone;
  // a pending identification is the tick's to start.
  if (!timers_.poll->isActive() || identificationPending_) return;
  sendDueStep();
}

void PollEngine::TimerReceiveDataTimeTimer() {
  if (firstStepWait_.isActive()) return;  // step 0 goes out when its wait ends
  readyToSend_ = true;
  answerOfReplacedBatch_ = false;
  inFlight_.Settled();
}

void PollEngine::sendStep(std::int16_t index) {
  holdingForLateReply_ = false;  // a send that did not wait (a command, the watchdog) ends the hold
  stepAnswered_ = false;
  sinceSend_.start();
  ++sends_;
  inFlight_.Sent(link_.StepCommand(index));
  link_.SetLoadSendOneCommBuf(index);
  if (inFlight_.waiting()) replyOverdue_.start(replyOverdueMs_);
}

void PollEngine::replyOverdue() {
  if (holdingForLateReply_) {
    // Whatever else was on its way has come (and moved nothing on): the next step may go out.
    holdingForLateReply_ = false;
    readyToSend_ = true;
    answerOfReplacedBatch_ = false;
    scheduleFastSend();
    return;
  }
  // Polling stopped or a port test running: the request is left to the answer timer, as is one
  // whose resends got no answer either (the link is down, or about to be reported so).
  if (!inFlight_.waiting() || !timers_.poll->isActive() || connection_.portTestActive() ||
      promptResends_ >= kMaxPromptResends)
    return;
  ++promptResends_;
  // As when the answer timer gives up on it, only sooner: the step due goes out (the same step,
  // or the first step of a batch installed since).
  inFlight_.Settled();
  readyToSend_ = true;
  answerOfReplacedBatch_ = false;
  if (firstStepWait_.isActive()) {
    sendFirstStep();  // the answer it waited for is lost
    return;
  }
  if (!identificationPending_) sendDueStep();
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
  Install(ReadingsBatch(panel_.mode()));
  timers_.controlFollowUp->stop();
}

void PollEngine::LoadActiveXReceiveData() {
  if (connection_.portTestActive()) {
    timers_.answer->stop();
    readyToSend_ = true;
    view_.PortTestAnswer();
    return;
  }
  const int code = link_.GetLoadIsHaveNewData();
  const auto status =
      static_cast<std::uint8_t>(code == kStatusAnswer ? link_.GetLoadReturnParam(statusPort()) : 0);
  if (code != kNoAnswer && !inFlight_.AnsweredBy(code, status)) {
    lateAnswer();
    return;
  }
  const bool sentAgain = promptResends_ > 0 && inFlight_.waiting();
  inFlight_.Settled();
  replyOverdue_.stop();
  promptResends_ = 0;
  timers_.answer->stop();
  readyToSend_ = true;
  timers_.watchdog->stop();
  view_.EnableControls(true);
  const bool ofReplacedBatch = answerOfReplacedBatch_ || firstStepWait_.isActive();
  answerOfReplacedBatch_ = false;
  dispatch(ofReplacedBatch);
  if (firstStepWait_.isActive()) {
    sendFirstStep();  // the answer step 0 waited for has come
    return;
  }
  if (sentAgain) {
    // The reply was slow rather than lost: the answer to the request sent again may still come.
    // The next step waits for it, or the answer could be taken for the next step's.
    holdingForLateReply_ = true;
    readyToSend_ = false;
    replyOverdue_.start(replyOverdueMs_);
    return;
  }
  scheduleFastSend();
}

void PollEngine::lateAnswer() {
  timers_.watchdog->stop();  // the load answers: the link is up
  // The reply to the request on the line comes after this one: it is overdue only one overdue time
  // from now, or a request merely queued behind a slow reply would go out twice.
  if (inFlight_.waiting()) replyOverdue_.start(replyOverdueMs_);
  view_.EnableControls(true);
  dispatch(/*ofReplacedBatch=*/true);
}

// The port whose status the answer carries: the single port, or with several ports the one the
// notification names, which is a refusing port whenever any port refused.
std::int16_t PollEngine::statusPort() {
  if (connection_.singlePortActive()) return static_cast<std::int16_t>(config_.record.portIndex() + 1);
  return link_.GetCommPortCur();
}

void PollEngine::dispatch(bool ofReplacedBatch) {
  const int code = link_.GetLoadIsHaveNewData();
  if (code == kNoAnswer) {
    setRx(false);
  } else {
    linkUp_ = true;
    view_.ShowLinkState(true);
    setRx(!rx_);
    bool advance = true;
    bool stepAccepted = false;
    if (code == kStatusAnswer) {
      const auto status = static_cast<std::uint8_t>(link_.GetLoadReturnParam(statusPort()));
      advance = dispatchStatus(status);
      stepAccepted = status == kStatusAccepted;
    } else if (code == kOperationModeAnswer) {
      dispatchOperationMode(ofReplacedBatch);
    } else if (const int mode = setpointAnswerMode(code); mode >= 0) {
      dispatchSetpoint(mode);
    } else if (code == kListOperationModeAnswer) {
      const int mode = link_.GetLoadListOperationMode();
      if (IsMode(mode)) {
        panel_.setMode(mode);
        view_.ShowMode(mode);
      }
    } else if (code == kWorkModeAnswer) {
      const int workMode = link_.GetLoadWorkMode();
      panel_.setShorted(workMode == kShortWorkMode);
      view_.ShowListRunning(workMode == kListWorkMode);
    } else if (code == kReadingsAnswer) {
      dispatchReadings();
      advance = view_.GoNgPanelShowing();
    } else if (code == kModelAnswer) {
      identifyModel();
      // The limits batch follows the identification it belongs to; a batch installed since (a
      // click during identification) is kept.
      if (!ofReplacedBatch) SetLoadMaxValue();
    } else if (stepIndex_ < batchLength_ && batch_[stepIndex_].readAnswerCode == code) {
      if (!ofReplacedBatch && !stepAnswered_ && batch_[stepIndex_].readAnswered) batch_[stepIndex_].readAnswered(link_);
    } else if (code != kBarCodeAnswer) {
      advance = false;
    }
    // The watchdog and the poll tick can both send the same step (their 3 s timers run in step);
    // when the load answers both, only the first answer moves the batch on, or the next step
    // would be skipped.
    if (advance && !ofReplacedBatch && !stepAnswered_) {
      if (stepIndex_ < batchLength_ && code == kStatusAnswer) {
        const PollStep& step = batch_[stepIndex_];
        if (stepAccepted && step.accepted) step.accepted();
        if (!stepAccepted && step.refused) step.refused(static_cast<std::uint8_t>(link_.GetLoadReturnParam(statusPort())));
      }
      ++stepIndex_;
      stepAnswered_ = true;
    }
  }
  if (stepIndex_ >= batchLength_) {
    view_.EndOfCycle();
    stepIndex_ = 0;
  }
}

bool PollEngine::dispatchStatus(std::uint8_t status) {
  for (const StatusMeaning& meaning : kStatusMeanings) {
    if (meaning.status != status) continue;
    view_.ShowLoadStatus(meaning.text);
    return meaning.advances;
  }
  // Any other value clears the panel and sends the same step again.
  view_.ShowLoadStatus(0);
  return false;
}

void PollEngine::dispatchOperationMode(bool ofReplacedBatch) {
  // The answer to a batch replaced since (a mode chosen during identification) neither overrides
  // the mode chosen nor replaces the new batch with the readings batch.
  if (ofReplacedBatch) return;
  // A mode outside 0..3 is not shown; the readings batch goes on with the mode shown before.
  const int mode = link_.GetLoadOperationMode(static_cast<std::int16_t>(config_.record.portIndex() + 1));
  if (IsMode(mode)) {
    panel_.setMode(mode);
    view_.ShowMode(mode);
  }
  // The readings batch without resetting the step index: the cycle ends with this answer.
  fill(ReadingsBatch(panel_.mode()));
  view_.RefreshModeView();
}

void PollEngine::dispatchSetpoint(int mode) {
  const double value = link_.GetLoadOperationModeValue();
  panel_.setSetpoint(mode, value);
  // A late answer of the mode shown before must not show its number in this mode's unit.
  if (mode == panel_.mode()) view_.ShowSetpoint(value);
}

void PollEngine::dispatchReadings() {
  LoadReadings readings;
  readings.reading = {link_.GetLoadVoltage(), link_.GetLoadCurrent(), link_.GetLoadPower()};
  readings.lamps = DecodeLoadLamps(static_cast<std::uint8_t>(link_.GetLoadOperation()),
                                   static_cast<std::uint16_t>(link_.GetLoadQuery()));
  readings.shorted = panel_.shorted();
  view_.ShowReadings(readings);
}

void PollEngine::identifyModel() {
  const QString code =
      ResolveModelCode(QString::fromStdString(link_.GetLoadModel()), QString::fromStdString(link_.GetLoadBarCode()));
  const std::optional<TLoadType> found = FindModel(models_, code);
  if (found) panel_.setModel(*found);
  view_.ShowModel(code, found.has_value());
  view_.EnableControls(true);
  view_.RefreshModeView();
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
