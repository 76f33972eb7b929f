// The poll engine: everything the program says to the load goes out as a poll batch, a short
// numbered list of requests in the link control's step table. A 150 ms poll tick sends one step
// at a time, each after the previous one was answered or timed out; every answer is dispatched by
// its command code. When all steps of a batch have been answered it starts again from step 0, so a
// batch is also the polling cycle. A 3 s answer timer resends an unanswered step, and a 3 s link
// watchdog reports the link down; the first answer brings it back up.
//
// Everything runs on the user-interface thread: the timers and the control's ReceiveData.
// Handlers may be entered from inside waits that process events; the flags below are the only
// coordination.
#pragma once

#include "app/core/load_types.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QTimer;

namespace tavrix {
class CTavrixCtrl;
}

namespace veldar {

struct ConfigFile;
class LinkConnection;

// What the poll engine asks of the window that shows the load.
class PollView {
 public:
  virtual ~PollView() = default;
  virtual void ShowReadings() = 0;                  // a readings answer arrived
  virtual void ShowMode(int mode) = 0;              // mode 0..3
  virtual void ShowSetpoint(double value) = 0;      // a setpoint answer arrived
  virtual void ShowLoadStatus(int languageNumber) = 0;  // status panel text; 0 clears it
  virtual void ShowLinkState(bool up) = 0;          // #55 when up, #56 when down
  virtual void ShowLinkActivity(bool tx, bool rx) = 0;  // the TX and RX lamps
  virtual void ShowListRunning(bool on) = 0;        // the List lamp
  virtual void IdentifyModel() = 0;                 // the model answer arrived
  virtual void EnableControls(bool online) = 0;
  virtual void RefreshModeView() = 0;
  virtual bool GoNgPanelShowing() const = 0;
  virtual void EndOfCycle() = 0;                    // the last step of the batch was answered
  virtual void PortTestAnswer() = 0;                // an answer while a port test runs
};

// The four window timers the engine drives. The window owns them.
struct PollTimers {
  QTimer* poll = nullptr;                // TimerReadNewData, 150 ms
  QTimer* answer = nullptr;              // TimerReceiveDataTime, 3000 ms
  QTimer* watchdog = nullptr;            // overtime, 3000 ms
  QTimer* controlFollowUp = nullptr;     // Timer1, 500 ms one-shot
};

// One step of a batch: writes its request into step `index` of the control's table.
using StepWriter = std::function<void(tavrix::CTavrixCtrl& link, std::int16_t index)>;
using PollBatch = std::vector<StepWriter>;

class PollEngine {
 public:
  static constexpr int kIdentificationTriggerReady = 30;

  PollEngine(tavrix::CTavrixCtrl& link, const LinkConnection& connection, const ConfigFile& config, PollView& view,
             PollTimers timers);
  PollEngine(const PollEngine&) = delete;
  PollEngine& operator=(const PollEngine&) = delete;

  // Installs a batch: step index 0, identification trigger 0, identification no longer pending;
  // the steps go out on the next ticks.
  void Install(const PollBatch& batch);
  // Sends step 0 at once instead of waiting for the next tick.
  void SendFirstStepNow();

  // The standard batches.
  static PollBatch IdentificationBatch();
  PollBatch LimitsBatch() const;
  PollBatch ReadingsBatch() const;
  // The batches of the direct controls: `settings`, then the setpoint of the current mode read
  // back, then a readings request.
  PollBatch SettingBatch(PollBatch settings) const;
  // Step that sets the load's mode to the current mode index.
  StepWriter OperationModeStep() const;

  void StartIdentification();
  void SetLoadMaxValue();
  // After every (re)connection: step index 0, identification pending with an immediate trigger.
  void MarkConnected(bool readyToSend);
  // Leaves the load safe: run mode open and input off, sent by the poll tick.
  void InstallSafeStateBatch();

  // Handlers.
  void TimerReadNewDataTimer();
  void TimerReceiveDataTimeTimer();
  void overtimeTimer();
  void Timer1Timer();
  void LoadActiveXReceiveData();

  int modeIndex() const { return modeIndex_; }
  void setModeIndex(int mode) { modeIndex_ = static_cast<std::uint8_t>(mode); }
  bool sequenceRunning() const { return sequenceRunning_; }
  void setSequenceRunning(bool running) { sequenceRunning_ = running; }
  // Limits of the identified model, which bound the maxima of the limits batch.
  void setModelLimits(const TLoadType& model) { model_ = model; }
  void clearIdentificationTrigger() { identificationTrigger_ = 0; }
  std::int16_t stepIndex() const { return stepIndex_; }
  int batchLength() const { return batchLength_; }
  bool readyToSend() const { return readyToSend_; }
  bool identificationPending() const { return identificationPending_; }
  bool linkUp() const { return linkUp_; }

 private:
  void fill(const PollBatch& batch);
  // `ofReplacedBatch`: the answer is to a step of a batch replaced since it was sent; it is shown
  // but does not advance the new batch.
  void dispatch(bool ofReplacedBatch);
  void sendStep(std::int16_t index);
  void reportLinkDown();
  std::int16_t statusPort() const;
  void toggleTx();
  void setRx(bool on);

  tavrix::CTavrixCtrl& link_;
  const LinkConnection& connection_;
  const ConfigFile& config_;
  PollView& view_;
  PollTimers timers_;

  std::int16_t stepIndex_ = 0;
  std::int32_t batchLength_ = 0;
  bool readyToSend_ = true;
  bool answerOfReplacedBatch_ = false;
  bool stepAnswered_ = false;  // an answer since the last send has already moved the batch on
  bool identificationPending_ = false;
  std::uint8_t identificationTrigger_ = 0;
  bool sequenceRunning_ = false;
  std::uint8_t modeIndex_ = 0;
  TLoadType model_;
  bool linkUp_ = false;
  bool tx_ = false;
  bool rx_ = false;
};

}  // namespace veldar
