// The link to the load as the program uses it: the part of the link control's method set that
// connection setup, the poll engine and the front panel call. The link control itself is reached
// through a thin adapter; tests drive the same rules through an in-process load.
//
// Every method is called on the user-interface thread, and the ReceiveData callback runs there too,
// raised later through the event loop once per completed reply (or set of replies with several
// ports). Methods and arguments mean what the link control's methods of the same name mean.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace veldar {

class LoadLink {
 public:
  virtual ~LoadLink() = default;

  // The no-argument ReceiveData event.
  virtual void SetReceiveDataCallback(std::function<void()> callback) = 0;

  // Connection.
  virtual void SetAddrFF(std::int16_t bFF) = 0;
  virtual void SetCommPortSingeOrMul(std::int16_t Value) = 0;
  virtual void SetCommStop() = 0;
  virtual void SetCommPort(std::int16_t Value) = 0;
  virtual void SetCommBaudrate(std::int32_t Value) = 0;
  virtual void SetCommPortParam(std::int16_t m_nPortCount, const std::int32_t* m_aPortArray) = 0;
  virtual std::int16_t SetCommStart() = 0;
  virtual void SetLoadAddress(std::int16_t Address) = 0;
  virtual void SetWindowVisible(std::int16_t Value) = 0;
  virtual std::int16_t GetCommPortCur() = 0;
  // Fast framing (0 off, the default): a reply counts as received as soon as a whole frame with a
  // valid checksum arrived, not after the line has been silent.
  virtual void SetFastFraming(std::int16_t Value) = 0;

  // The step table and sending.
  virtual void SetLoadStepsCount(std::int16_t Count) = 0;
  virtual void SetLoadSendOneCommBuf(std::int16_t Value) = 0;
  // The command code step `Index` holds; 0 for an empty step (a setter refused its values, and
  // sending it sends nothing) or an index outside the count.
  virtual std::int16_t StepCommand(std::int16_t Index) = 0;

  // Step setters.
  virtual void SetLoadControlMode(std::int16_t Index, std::int16_t Value) = 0;
  virtual void SetLoadInputState(std::int16_t Index, std::int16_t Value) = 0;
  virtual void SetLoadMaxVoltage(std::int16_t Index, double Value) = 0;
  virtual void SetLoadMaxCurrent(std::int16_t Index, double Value) = 0;
  virtual void SetLoadMaxPower(std::int16_t Index, double Value) = 0;
  virtual void SetLoadOperationMode(std::int16_t Index, std::int16_t Mode) = 0;
  virtual void SetLoadReadOperationMode(std::int16_t Index) = 0;
  virtual void SetLoadOperationModeValue(std::int16_t Index, std::int16_t Mode, double Value) = 0;
  virtual void SetLoadReadOperationModeValue(std::int16_t Index, std::int16_t Mode) = 0;
  virtual void SetGetLoadListOperationMode(std::int16_t Index) = 0;
  virtual void SetLoadLocalKey(std::int16_t Index, std::int16_t Value) = 0;
  virtual void SetLoadRemoteMeasure(std::int16_t Index, std::int16_t Value) = 0;
  virtual void SetLoadRunMode(std::int16_t Index, std::int16_t Mode) = 0;
  virtual void SetGetLoadWorkMode(std::int16_t Index) = 0;
  virtual void SetLoadReadGoNgData(std::int16_t Index) = 0;
  virtual void SetLoadReadModel(std::int16_t Index) = 0;
  virtual void SetGetLoadBarCode(std::int16_t Index) = 0;

  // Transient operation: levels and widths of the two states, the trigger source, a trigger.
  virtual void SetLoadTranValue(std::int16_t Index, std::int16_t Mode, double StartA, double DelayA, double StartB,
                                double DelayB, std::int16_t TriggerMode) = 0;
  virtual void SetLoadTriggerMode(std::int16_t Index, std::int16_t Value) = 0;
  virtual void SetLoadSendTrigger(std::int16_t Index) = 0;

  // The load's own protection for a battery test: its minimum battery voltage and its load-on
  // timer (seconds, and whether it is armed), each with its read-back request.
  virtual void SetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index, double Value) = 0;
  virtual void SetGetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index) = 0;
  virtual void SetLoadOnValue(std::int16_t Index, double Value) = 0;
  virtual void SetGetLoadOnValue(std::int16_t Port, std::int16_t Index) = 0;
  virtual void SetLoadOnState(std::int16_t Index, std::int16_t Value) = 0;
  virtual void SetGetLoadOnState(std::int16_t Port, std::int16_t Index) = 0;

  // Getters of the last notification.
  virtual std::int16_t GetLoadIsHaveNewData() = 0;
  virtual std::int16_t GetLoadReturnParam(std::int16_t Port) = 0;
  virtual std::int16_t GetLoadOperationMode(std::int16_t Port) = 0;
  virtual double GetLoadOperationModeValue() = 0;
  virtual std::int16_t GetLoadListOperationMode() = 0;
  virtual std::int16_t GetLoadWorkMode() = 0;
  virtual std::string GetLoadModel() = 0;
  virtual std::string GetLoadBarCode() = 0;
  virtual std::int16_t GetLoadAddress() = 0;
  virtual double GetLoadVoltage() = 0;
  virtual double GetLoadCurrent() = 0;
  virtual double GetLoadPower() = 0;
  virtual std::int16_t GetLoadOperation() = 0;
  virtual std::int16_t GetLoadQuery() = 0;
  // The battery-test protection as last read back (answers 79, 81, 83).
  virtual double GetLoadBatteriesMinVoltage(std::int16_t Port) = 0;
  virtual double GetLoadOnValue(std::int16_t Port) = 0;
  virtual std::int16_t GetLoadOnState(std::int16_t Port) = 0;
};

}  // namespace veldar
