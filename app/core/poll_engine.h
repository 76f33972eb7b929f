// The poll engine: everything the program says to the load goes out as a poll batch, a short
// numbered list of requests in the link's step table. A 150 ms poll tick sends one step at a time,
// each after the previous one was answered or timed out; every answer is dispatched by its command
// code. When all steps of a batch have been answered it starts again from step 0, so a batch is
// also the polling cycle. A 3 s answer timer resends an unanswered step, and a 3 s link watchdog
// reports the link down; the first answer brings it back up.
//
// A lost reply (none came, or it was garbled and dropped by the link) is plain much sooner: once a
// reply is overdue (ReplyOverdueMs) the request on the line is sent again at once, at most
// kMaxPromptResends times in a row without an answer. A noisy line thus costs a few tens of
// milliseconds per lost reply; the 3 s timers remain the watchdog of a link that is down. A request
// that was sent again and then answered may get a second answer (the first reply was slow, not
// lost): the next step waits one overdue time for it, so that it cannot pass for the next's.
//
// With fast polling on, the next step goes out as soon as the answer has been handled (through a
// single-shot timer on the event loop, no sooner than the minimum spacing after the previous send)
// instead of at the next tick; the tick, the timers and the dispatch rules stay as they are.
//
// Everything runs on the user-interface thread: the timers and the link's ReceiveData.
// Handlers may be entered from inside waits that process events; the flags below are the only
// coordination.
#pragma once

#include "app/core/load_lamps.h"
#include "app/core/load_panel_state.h"
#include "app/core/load_types.h"
#include "app/core/mode_rules.h"
#include "app/core/poll_batch.h"
#include "app/core/request_in_flight.h"
#include "app/core/run_lockout.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <cstdint>

namespace veldar {

struct ConfigFile;
class LinkConnection;

// One readings answer as the front panel shows it.
struct LoadReadings {
  Reading reading;
  LoadLamps lamps;       // lamps and the switches that follow the load's state bits
  bool shorted = false;  // the short switch (LoadPanelState::shorted)
};

// What the poll engine asks of whatever shows the load (the main window, or nothing headless).
class PollView {
 public:
  virtual ~PollView() = default;
  virtual void ShowReadings(const LoadReadings& readings) = 0;
  virtual void ShowMode(int mode) = 0;                  // mode 0..3, now the engine's mode
  virtual void ShowSetpoint(double value) = 0;          // the load's setpoint of the shown mode
  virtual void ShowLoadStatus(int languageNumber) = 0;  // status panel text; 0 clears it
  virtual void ShowLinkState(bool up) = 0;              // #55 when up, #56 when down
  virtual void ShowLinkActivity(bool tx, bool rx) = 0;  // the TX and RX lamps
  virtual void ShowListRunning(bool on) = 0;            // the List lamp
  // The model answer arrived: `code` as resolved for the model table; `inTable` false when the
  // table has no record for it (the previous limits stay).
  virtual void ShowModel(const QString& code, bool inTable) = 0;
  virtual void EnableControls(bool online) = 0;
  virtual void RefreshModeView() = 0;
  virtual bool GoNgPanelShowing() const = 0;
  virtual void EndOfCycle() = 0;      // the last step of the batch was answered
  virtual void PortTestAnswer() = 0;  // an answer while a port test runs
};

// The four timers the engine drives; their owner keeps them.
struct PollTimers {
  QTimer* poll = nullptr;             // TimerReadNewData, 150 ms
  QTimer* answer = nullptr;           // TimerReceiveDataTime, 3000 ms
  QTimer* watchdog = nullptr;         // overtime, 3000 ms
  QTimer* controlFollowUp = nullptr;  // Timer1, 500 ms one-shot
};

class PollEngine {
 public:
  static constexpr int kIdentificationTriggerReady = 30;

  PollEngine(LoadLink& link, const LinkConnection& connection, const ConfigFile& config, const TLoadTypeInfo& models,
             PollView& view, PollTimers timers);
  PollEngine(const PollEngine&) = delete;
  PollEngine& operator=(const PollEngine&) = delete;

  // Fast polling on or off; `minimumSpacingMs` is the least time from one send to the next.
  void SetFastPolling(bool on, int minimumSpacingMs);
  bool fastPolling() const { return fastPolling_; }
  // The link's framing and line speed, which tell when a reply is overdue.
  void SetReplyTiming(bool fastFraming, int baud);
  int replyOverdueMs() const { return replyOverdueMs_; }
  int minimumSpacingMs() const { return minimumSpacingMs_; }

  // Installs a batch: step index 0, identification trigger 0, identification no longer pending;
  // the steps go out on the next ticks.
  void Install(PollBatch batch);
  // Sends step 0 at once instead of waiting for the next tick. When the answer to a request still
  // on the line could be taken for step 0's (both are status answers), step 0 waits for it first,
  // at most kFirstStepWaitMs.
  void SendFirstStepNow();
  static constexpr int kFirstStepWaitMs = 400;

  void StartIdentification();
  void SetLoadMaxValue();
  // After every (re)connection: step index 0, identification pending with an immediate trigger.
  void MarkConnected(bool readyToSend);
  // The PC/panel control batch; 500 ms later the readings batch follows.
  void InstallControlMode(bool pc);
  // The short switch's batch; the switch shows the short once the load has accepted it.
  void InstallShort(bool shorted);
  // Leaves the load safe: run mode open and input off, sent by the poll tick.
  void InstallSafeStateBatch();

  // Handlers.
  void TimerReadNewDataTimer();
  void TimerReceiveDataTimeTimer();
  void overtimeTimer();
  void Timer1Timer();
  void LoadActiveXReceiveData();

  LoadPanelState& panel() { return panel_; }
  const LoadPanelState& panel() const { return panel_; }
  int modeIndex() const { return panel_.mode(); }
  bool sequenceRunning() const { return sequenceRunning_; }
  void setSequenceRunning(bool running) { sequenceRunning_ = running; }
  // The run lock-out every procedure on this load takes and releases.
  RunLockout& lockout() { return lockout_; }
  const RunLockout& lockout() const { return lockout_; }
  void clearIdentificationTrigger() { identificationTrigger_ = 0; }
  std::int16_t stepIndex() const { return stepIndex_; }
  int batchLength() const { return batchLength_; }
  bool readyToSend() const { return readyToSend_; }
  bool identificationPending() const { return identificationPending_; }
  bool linkUp() const { return linkUp_; }
  const ConfigFile& config() const { return config_; }
  // The setpoint check (setpoint_check.h) with the identified model and the configured maxima:
  // empty when `value` can be set in `mode`, else the message naming the value and the range.
  QString checkSetpoint(int mode, double value) const;
  // Requests sent so far: an answer that arrives once this has grown since a moment answers a
  // request sent after it (or one sent again after it).
  std::uint64_t sends() const { return sends_; }
  // Step 0 of the installed batch waits for the answer to the request before it.
  bool firstStepWaiting() const { return firstStepWait_.isActive(); }

 private:
  void fill(PollBatch batch);
  // `ofReplacedBatch`: the answer is to a step of a batch replaced since it was sent; it is shown
  // but neither moves the new batch on nor replaces it.
  void dispatch(bool ofReplacedBatch);
  // Shows the status text; returns whether the status moves the batch on.
  bool dispatchStatus(std::uint8_t status);
  void dispatchOperationMode(bool ofReplacedBatch);
  void dispatchSetpoint(int mode);
  void dispatchReadings();
  void identifyModel();
  // Step 1 of the poll tick: arms the watchdog and sends the step due, if its turn has come.
  void sendDueStep();
  // Fast polling: the due step goes out once the minimum spacing since the last send has passed.
  void scheduleFastSend();
  void fastSendTimeout();
  void sendStep(std::int16_t index);
  // The reply to the request on the line is overdue: the request goes out again.
  void replyOverdue();
  void sendFirstStep();
  // An answer that does not answer the request on the line (a late one to an earlier request): it
  // is shown, but the request on the line still waits for its own, which is overdue one overdue
  // time after this one.
  void lateAnswer();
  void reportLinkDown();
  std::int16_t statusPort();
  void toggleTx();
  void setRx(bool on);

  LoadLink& link_;
  const LinkConnection& connection_;
  const ConfigFile& config_;
  const TLoadTypeInfo& models_;
  PollView& view_;
  PollTimers timers_;
  LoadPanelState panel_;

  PollBatch batch_;
  std::int16_t stepIndex_ = 0;
  std::int32_t batchLength_ = 0;
  bool readyToSend_ = true;
  bool answerOfReplacedBatch_ = false;
  bool stepAnswered_ = false;  // an answer since the last send has already moved the batch on
  bool identificationPending_ = false;
  std::uint8_t identificationTrigger_ = 0;
  bool sequenceRunning_ = false;
  RunLockout lockout_;
  bool linkUp_ = false;
  bool tx_ = false;
  bool rx_ = false;
  bool fastPolling_ = false;
  int minimumSpacingMs_ = 0;
  QTimer fastSend_;
  QElapsedTimer sinceSend_;
  RequestInFlight inFlight_;
  QTimer firstStepWait_;
  QTimer replyOverdue_;
  int replyOverdueMs_ = ReplyOverdueMs(false, 9600);
  int promptResends_ = 0;  // since the last answer
  std::uint64_t sends_ = 0;
  // A request sent again was answered; the next step waits one overdue time for a second answer.
  bool holdingForLateReply_ = false;
};

}  // namespace veldar
