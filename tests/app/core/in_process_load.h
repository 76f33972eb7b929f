// Simulated loads inside the test process behind the program's link interface: requests are encoded
// as frames, answered by the simulator's load state (loadsim) and decoded with the link's reply
// rules; ReceiveData is raised later through a queued call on the Qt event loop, as the link control
// does, once per reply in single-port mode and once per set of replies with several ports.
//
// A load can be told to answer the next settings of a command with any status byte, to stop
// answering, to lose its next replies, or to have its replies held until the test releases them.
#pragma once

#include "app/core/load_link.h"
#include "link/protocol/frame_codec.h"
#include "link/protocol/step_requests.h"
#include "link/tavrix/notification_handler.h"
#include "sim/load_state.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace veldar::testing {

class InProcessLoads final : public LoadLink {
 public:
  // ReceiveData runs on `context`'s thread.
  explicit InProcessLoads(QObject* context);
  ~InProcessLoads() override;

  // A load of `model` on COM `port`, under PC control, fed by a 24 V, 20 A supply.
  loadsim::LoadState& addLoad(int port, const std::string& model = "VL150");
  loadsim::LoadState& load(int port);
  // Every request code `port` received, oldest first.
  const std::vector<int>& requests(int port) const;
  // The next `times` requests with `code` on `port` are answered with a status reply carrying
  // `status`; the load does not act on them.
  void answerWithStatus(int port, int code, std::uint8_t status, int times = 1);
  // The next request with `code` on `port` is answered with a reply of the same code whose data
  // starts with `firstByte`, whatever the load would say.
  void answerWithByte(int port, int code, std::uint8_t firstByte);
  // A load that does not answer still receives (and counts) the requests.
  void setAnswering(int port, bool answering);
  // The replies to the next `times` requests on `port` are lost on the line; the load acts on the
  // requests all the same.
  void loseReplies(int port, int times);
  // While held, replies wait until releaseReply hands the oldest one to the link.
  void setHolding(bool holding);
  std::size_t heldReplies() const { return held_.size(); }
  void releaseReply();
  int notifications() const { return notifications_; }

  void SetReceiveDataCallback(std::function<void()> callback) override;
  void SetAddrFF(std::int16_t bFF) override;
  void SetCommPortSingeOrMul(std::int16_t Value) override;
  void SetCommStop() override;
  void SetCommPort(std::int16_t Value) override;
  void SetCommBaudrate(std::int32_t Value) override;
  void SetCommPortParam(std::int16_t m_nPortCount, const std::int32_t* m_aPortArray) override;
  std::int16_t SetCommStart() override;
  void SetLoadAddress(std::int16_t Address) override;
  void SetWindowVisible(std::int16_t Value) override;
  std::int16_t GetCommPortCur() override;
  // Replies reach the program whole and as soon as they are made, whatever the framing.
  void SetFastFraming(std::int16_t Value) override;
  void SetLoadStepsCount(std::int16_t Count) override;
  void SetLoadSendOneCommBuf(std::int16_t Value) override;
  std::int16_t StepCommand(std::int16_t Index) override;
  void SetLoadControlMode(std::int16_t Index, std::int16_t Value) override;
  void SetLoadInputState(std::int16_t Index, std::int16_t Value) override;
  void SetLoadMaxVoltage(std::int16_t Index, double Value) override;
  void SetLoadMaxCurrent(std::int16_t Index, double Value) override;
  void SetLoadMaxPower(std::int16_t Index, double Value) override;
  void SetLoadOperationMode(std::int16_t Index, std::int16_t Mode) override;
  void SetLoadReadOperationMode(std::int16_t Index) override;
  void SetLoadOperationModeValue(std::int16_t Index, std::int16_t Mode, double Value) override;
  void SetLoadReadOperationModeValue(std::int16_t Index, std::int16_t Mode) override;
  void SetGetLoadListOperationMode(std::int16_t Index) override;
  void SetLoadLocalKey(std::int16_t Index, std::int16_t Value) override;
  void SetLoadRemoteMeasure(std::int16_t Index, std::int16_t Value) override;
  void SetLoadRunMode(std::int16_t Index, std::int16_t Mode) override;
  void SetGetLoadWorkMode(std::int16_t Index) override;
  void SetLoadReadGoNgData(std::int16_t Index) override;
  void SetLoadReadModel(std::int16_t Index) override;
  void SetGetLoadBarCode(std::int16_t Index) override;
  void SetLoadTranValue(std::int16_t Index, std::int16_t Mode, double StartA, double DelayA, double StartB, double DelayB,
                        std::int16_t TriggerMode) override;
  void SetLoadTriggerMode(std::int16_t Index, std::int16_t Value) override;
  void SetLoadSendTrigger(std::int16_t Index) override;
  void SetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index, double Value) override;
  void SetGetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index) override;
  void SetLoadOnValue(std::int16_t Index, double Value) override;
  void SetGetLoadOnValue(std::int16_t Port, std::int16_t Index) override;
  void SetLoadOnState(std::int16_t Index, std::int16_t Value) override;
  void SetGetLoadOnState(std::int16_t Port, std::int16_t Index) override;
  std::int16_t GetLoadIsHaveNewData() override;
  std::int16_t GetLoadReturnParam(std::int16_t Port) override;
  std::int16_t GetLoadOperationMode(std::int16_t Port) override;
  double GetLoadOperationModeValue() override;
  std::int16_t GetLoadListOperationMode() override;
  std::int16_t GetLoadWorkMode() override;
  std::string GetLoadModel() override;
  std::string GetLoadBarCode() override;
  std::int16_t GetLoadAddress() override;
  double GetLoadVoltage() override;
  double GetLoadCurrent() override;
  double GetLoadPower() override;
  std::int16_t GetLoadOperation() override;
  std::int16_t GetLoadQuery() override;
  double GetLoadBatteriesMinVoltage(std::int16_t) override { return values_.batteriesMinVoltage; }
  double GetLoadOnValue(std::int16_t) override { return values_.loadOnValue; }
  std::int16_t GetLoadOnState(std::int16_t) override { return values_.loadOnState; }

 private:
  struct Port {
    std::unique_ptr<loadsim::LoadState> state;
    bool open = false;
    bool answering = true;
    int repliesToLose = 0;
    std::uint8_t address = 0;
    std::vector<int> requests;
    std::map<int, std::deque<loadlink::Frame>> scriptedAnswers;  // by request code
  };
  struct Reply {
    int port;
    loadlink::Frame frame;
  };
  struct Step {
    int code = 0;
    loadlink::RequestValues values{};
  };

  void setStep(std::int16_t index, int code, double value1 = 0);
  void setRequest(std::int16_t index, const loadlink::request::MaybeStep& step);
  std::vector<int> targetPorts() const;
  void send(int port, const loadlink::Frame& request);
  void deliver(const Reply& reply);
  const loadlink::ReplyState& replyOf(int port) const;
  std::int16_t firstReplyByte() const;

  QObject* context_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::function<void()> receiveData_;
  std::map<int, Port> ports_;
  bool multiPort_ = false;
  bool addressFF_ = false;
  int singlePort_ = 1;
  std::vector<std::int32_t> portList_;
  std::vector<Step> steps_;
  int stepsCount_ = 0;
  bool holding_ = false;
  std::deque<Reply> held_;
  // The reply state of every slot and the set now being completed.
  std::array<loadlink::ReplyState, tavrix::kSlotCount> replies_{};
  int acceptedReplies_ = 0;
  int refusingPort_ = 0;
  int lastCode_ = 0;
  tavrix::Notification notified_;
  tavrix::LoadValues values_;
  int notifications_ = 0;
};

}  // namespace veldar::testing
