/*
 * Adapts the poll engine to a caller with no window. The constructor builds the engine over the
 * link, the shared connection, the configuration, the model table and the four timers, and routes
 * every link answer to it. StartPolling marks the link connected and starts the poll timer. From
 * then on the engine reports through the Show calls, which only record state and fire whichever
 * hooks are set.
 */
#include "app/core/headless_poll.h"

#include <algorithm>
#include <array>

namespace veldar {

namespace {

// The status texts of requests the load refused: parameter out of range, not executable now,
// invalid command.
constexpr std::array<int, 3> kRefusalTexts = {42, 43, 44};

constexpr int kPollInterval = 150, kAnswerTimeout = 3000, kWatchdog = 3000, kControlFollowUp = 500;

}  // namespace

HeadlessPoll::HeadlessPoll(LoadLink& link, ConfigFile config, TLoadTypeInfo models)
    : config_(std::move(config)), models_(std::move(models)), connection_(link) {
  pollTimer_.setInterval(kPollInterval);
  answerTimer_.setInterval(kAnswerTimeout);
  watchdogTimer_.setInterval(kWatchdog);
  followUpTimer_.setInterval(kControlFollowUp);
  // The follow-up timer fires once per start, while the other three repeat at their intervals.
  followUpTimer_.setSingleShot(true);
  engine_ = std::make_unique<PollEngine>(link, connection_, config_, models_, *this,
                                         PollTimers{&pollTimer_, &answerTimer_, &watchdogTimer_, &followUpTimer_});
  // engine_ is built just above, so an answer arriving through this callback always finds an
  // engine to handle it.
  link.SetReceiveDataCallback([this] { engine_->LoadActiveXReceiveData(); });
}

HeadlessPoll::~HeadlessPoll() = default;

void HeadlessPoll::StartPolling() {
  engine_->MarkConnected(true);
  pollTimer_.start();
}

void HeadlessPoll::StopPolling() {
  for (QTimer* timer : {&pollTimer_, &answerTimer_, &watchdogTimer_, &followUpTimer_}) timer->stop();
}

void HeadlessPoll::ShowReadings(const LoadReadings& readings) {
  lastReadings_ = readings;
  ++readingsCount_;
  if (readingsShown) readingsShown(readings);
}

void HeadlessPoll::ShowLoadStatus(int languageNumber) {
  // Only the three refusal texts count; any other status number leaves both the count and the last
  // text as they were.
  if (std::find(kRefusalTexts.begin(), kRefusalTexts.end(), languageNumber) == kRefusalTexts.end()) return;
  ++refusals_;
  lastRefusalText_ = languageNumber;
}

void HeadlessPoll::ShowLinkState(bool up) {
  // linkUp_ starts false, so a first report of a down link fires no hook.
  if (up == linkUp_) return;
  linkUp_ = up;
  if (linkChanged) linkChanged(up);
}

void HeadlessPoll::ShowModel(const QString& code, bool inTable) {
  modelCode_ = code;
  identified_ = inTable;
}

void HeadlessPoll::EndOfCycle() {
  if (cycleEnded) cycleEnded();
}

}  // namespace veldar
