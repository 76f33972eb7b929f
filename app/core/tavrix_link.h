// The program's link to the load over the link control: each method forwards to the control's
// method of the same name. The adapter owns the control, created with the host's post function so
// that ReceiveData runs on the user-interface thread.
#pragma once

#include "app/core/load_link.h"
#include "link/tavrix/tavrix_ctrl.h"

namespace veldar {

// Declared final, so no subclass can alter the forwarding. Each override is a one-line call to
// control_, and the override keyword turns any signature that drifts from LoadLink into a compile
// error.
class TavrixLink final : public LoadLink {
 public:
  // The post function is moved straight into the control's constructor; explicit stops a bare post
  // function from converting into a link.
  explicit TavrixLink(tavrix::PostFunction post) : control_(std::move(post)) {}

  // The control itself, for diagnostics (the wire trace) and benchmarks.
  tavrix::CTavrixCtrl& control() { return control_; }

  // The declarations keep the control's own parameter names and types, so they read one to one
  // against it.
  void SetReceiveDataCallback(std::function<void()> callback) override;
  void SetAddrFF(std::int16_t bFF) override;
  void SetCommPortSingeOrMul(std::int16_t Value) override;
  void SetCommStop() override;
  void SetCommPort(std::int16_t Value) override;
  void SetCommBaudrate(std::int32_t Value) override;
  void SetCommPortParam(std::int16_t m_nPortCount, const std::int32_t* m_aPortArray) override;
  // One of the few setters that returns a value; the int16 comes straight from the control.
  std::int16_t SetCommStart() override;
  void SetLoadAddress(std::int16_t Address) override;
  void SetWindowVisible(std::int16_t Value) override;
  std::int16_t GetCommPortCur() override;
  void SetFastFraming(std::int16_t Value) override;
  void SetLoadStepsCount(std::int16_t Count) override;
  void SetLoadSendOneCommBuf(std::int16_t Value) override;
  std::int16_t StepCommand(std::int16_t Index) override;
  void SetLoadControlMode(std::int16_t Index, std::int16_t Value) override;
  void SetLoadInputState(std::int16_t Index, std::int16_t Value) override;
  void SetLoadMaxVoltage(std::int16_t Index, double Value) override;
  void SetLoadMaxCurrent(std::int16_t Index, double Value) override;
  void SetLoadMaxPower(std::int16_t Index, double Value) override;
  // The mode setters take Index first; the value form adds Mode and then the double, in the
  // control's order.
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
  // The getters from here on take no argument or only Port; none takes an Index.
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
  double GetLoadBatteriesMinVoltage(std::int16_t Port) override;
  double GetLoadOnValue(std::int16_t Port) override;
  std::int16_t GetLoadOnState(std::int16_t Port) override;
 private:
  // Held by value as the only member, so the control is built with the adapter and destroyed with
  // it; the reference that control() hands out must not outlive the adapter.
  tavrix::CTavrixCtrl control_;
};

}  // namespace veldar
