// CTavrixCtrl: the multi-load link control. A host drives one load on one serial port, or several
// loads on several ports as one, through this flat method set: step setters fill a table of
// requests, SetLoadSendOneCommBuf sends one step, and the ReceiveData callback tells the host that
// the reply (or, with several ports, the full set of replies) has arrived; the getters then return
// the decoded values.
//
// Threads: every method must be called on the host's own thread. The host hands the control a post
// function at creation; the control raises ReceiveData only through it, so the callback always runs
// on the host's thread. The post function itself is called from the ports' monitor threads as soon
// as a reply (or set of replies) is complete, and must be thread-safe (HostDispatcher::Poster() of
// host_dispatcher.h, installed beside this header, or a queued Qt call both are).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "tavrix_export.h"

namespace tavrix {

// Runs a function on the host's thread, later. Called from the ports' monitor threads.
using PostFunction = std::function<void(std::function<void()>)>;

// Diagnostic observer of the wire: every frame sent and every chunk received, as raw bytes.
// Called on the host's thread for sent frames and on the port's monitor thread for received chunks;
// a trace that wants the control's values there posts to the host's thread, as every method of the
// control is the host's.
enum class TraceDirection { Sent, Received };
using TraceFunction = std::function<void(TraceDirection, int port, std::span<const std::uint8_t> bytes)>;

class TAVRIX_API CTavrixCtrl {
 public:
  // A control without its window: no engine, every method harmless until CreateControlWindow.
  CTavrixCtrl();
  // A control whose window is created at once with the host's post function.
  explicit CTavrixCtrl(PostFunction post);
  ~CTavrixCtrl();  // destroys the window: every port closed
  CTavrixCtrl(const CTavrixCtrl&) = delete;
  CTavrixCtrl& operator=(const CTavrixCtrl&) = delete;

  // Creating the window creates the link engine; flags set before reach the engine now. False (the control then runs without an engine) when it cannot be created or
  // the window already exists.
  bool CreateControlWindow(PostFunction post);
  // Closes every port, deletes the engine and clears the opened flags.
  void DestroyControlWindow();
  bool HasControlWindow() const;

  // The host's ReceiveData handler (no arguments), run on the host's thread once per notification.
  void SetReceiveDataCallback(std::function<void()> callback);
  void SetTraceFunction(TraceFunction trace);
  // Fast framing (off by default): a reply counts as received as soon as a whole reply to the
  // request sent has arrived (start byte, address, code and checksum), instead of after 100 ms of
  // line silence; stray bytes before it are skipped. Anything else still waits for the silence.
  // Applies to open ports and to ports opened later.
  void SetFastFraming(std::int16_t Value);

  // Multi-port mode: a reply code whose last set of answers disagreed between the loads acting as
  // one (another mode, state bit or level on one of them, beyond the remainder a shared level's
  // last load takes). Code names the reply to ask about and is returned when its loads disagreed;
  // Code 0 asks about every reply and returns the lowest code in disagreement. 0 when the loads
  // agree, in single-port mode and without an engine. Which load reads back what is in
  // GetLoadReturnParam(Port) for byte replies.
  std::int16_t GetLoadReadBackMismatch(std::int16_t Code);

  // The load's own protection for a battery test as last read back, beyond the 76 methods (the
  // replies to SetGetLoadBatteriesMinVoltage, SetGetLoadOnValue and SetGetLoadOnState raise
  // ReceiveData with codes 79, 81 and 83): its battery minimum voltage (volts; with several ports
  // the average), its load-on time (seconds) and whether the load-on timer is armed (1) or not (0),
  // of the port that answered last. 0 without an engine or before the first answer.
  double GetLoadBatteriesMinVoltage(std::int16_t Port);
  double GetLoadOnValue(std::int16_t Port);
  std::int16_t GetLoadOnState(std::int16_t Port);

  // Window state kept in place of drawing.
  bool IsWindowVisible() const;
  bool SendIndicator() const;     // toggled on every send
  bool ReceiveIndicator() const;  // toggled on every notification
  // The command code step `Index` holds; 0 for an empty step (never written, or cleared by a
  // setter that refused its values: sending it sends nothing) and for an index outside the count.
  std::int16_t StepCommand(std::int16_t Index) const;

  // --- The 76 methods, in dispatch-id order ---------------------------------------------------
  std::int16_t GetCommPortCur();
  std::int16_t GetLoadAddress();
  std::string GetLoadBarCode();
  double GetLoadCurrent();
  void GetLoadDatas(std::int16_t Port, double* Voltage, double* Current, double* Power,
                    std::int16_t* OpterateState, std::int16_t* QueryState);
  std::int16_t GetLoadIsHaveNewData();
  std::int16_t GetLoadListOperationMode();
  double GetLoadMaxCurrent(std::int16_t Port);
  double GetLoadMaxPower(std::int16_t Port);
  double GetLoadMaxVoltage(std::int16_t Port);
  std::string GetLoadModel();
  std::int16_t GetLoadOperation();
  std::int16_t GetLoadOperationMode(std::int16_t Port);
  double GetLoadOperationModeValue();
  double GetLoadPower();
  std::int16_t GetLoadQuery();
  void GetLoadReadedDatas(std::int16_t Port, double* Voltage, double* Current, double* Power,
                          std::int16_t* Operation, std::int16_t* Query);
  std::int16_t GetLoadReturnParam(std::int16_t Port);
  std::string GetLoadVersion();
  double GetLoadVoltage();
  std::int16_t GetLoadWorkMode();
  void SetCommBaudrate(std::int32_t Value);
  void SetCommParity(std::int16_t Port, std::int16_t Value);
  void SetCommPort(std::int16_t Value);
  void SetCommPortParam(std::int16_t m_nPortCount, const std::int32_t* m_aPortArray);
  void SetCommPortSingeOrMul(std::int16_t Value);
  void SetCommStop();
  void SetGetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index);
  void SetGetLoadListOneStepValue(std::int16_t Port, std::int16_t Index, std::int16_t Step, std::int16_t Mode);
  void SetGetLoadListOperationMode(std::int16_t Index);
  void SetGetLoadListRepeatMode(std::int16_t Port, std::int16_t Index);
  void SetGetLoadListStepCount(std::int16_t Port, std::int16_t Index);
  void SetGetLoadOnState(std::int16_t Port, std::int16_t Index);
  void SetGetLoadOnValue(std::int16_t Port, std::int16_t Index);
  void SetGetLoadRunMode(std::int16_t Port, std::int16_t Index);
  void SetGetLoadTriggerMode(std::int16_t Port, std::int16_t Index);
  void SetGetLoadWorkMode(std::int16_t Index);
  void SetLoadAddress(std::int16_t Address);
  void SetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index, double Value);
  std::int16_t SetLoadCommOpen(std::int16_t Port, std::int32_t Bps, std::int16_t Parity);
  void SetLoadControlMode(std::int16_t Index, std::int16_t Value);
  void SetLoadInputState(std::int16_t Index, std::int16_t Value);
  void SetLoadIsSingle(std::int16_t Port, std::int16_t Value);
  void SetLoadListOneStepValue(std::int16_t Index, std::int16_t Step, std::int16_t Mode, double Value, double Delay);
  void SetLoadListOperationMode(std::int16_t Index, std::int16_t Mode);
  void SetLoadListRepeatMode(std::int16_t Index, std::int16_t Mode);
  void SetLoadListSaveArea(std::int16_t Index, std::int16_t Area);
  void SetLoadListSaveMode(std::int16_t Index, std::int16_t Mode);
  void SetLoadListStepCount(std::int16_t Index, std::int16_t Count);
  void SetLoadLocalKey(std::int16_t Index, std::int16_t Value);
  void SetLoadMaxCurrent(std::int16_t Index, double Value);
  void SetLoadMaxPower(std::int16_t Index, double Value);
  void SetLoadMaxVoltage(std::int16_t Index, double Value);
  void SetLoadOnState(std::int16_t Index, std::int16_t Value);
  void SetLoadOnValue(std::int16_t Index, double Value);
  void SetLoadOperationMode(std::int16_t Index, std::int16_t Mode);
  void SetLoadOperationModeValue(std::int16_t Index, std::int16_t Mode, double Value);
  void SetLoadReadGoNgData(std::int16_t Index);
  void SetLoadReadInputDatas(std::int16_t Port);
  void SetLoadReadMaxValue(std::int16_t Port, std::int16_t Index, std::int16_t Mode);
  void SetLoadReadModel(std::int16_t Index);
  void SetLoadReadOperationMode(std::int16_t Index);
  void SetLoadReadOperationModeValue(std::int16_t Index, std::int16_t Mode);
  void SetLoadRemoteMeasure(std::int16_t Index, std::int16_t Value);
  void SetLoadRunMode(std::int16_t Index, std::int16_t Mode);
  void SetLoadRunStep(std::int16_t Index);
  void SetLoadSendOneCommBuf(std::int16_t Value);
  void SetLoadSendTrigger(std::int16_t Index);
  void SetLoadStepsCount(std::int16_t Count);
  void SetLoadTranValue(std::int16_t Index, std::int16_t Mode, double StartA, double DelayA, double StartB,
                        double DelayB, std::int16_t TriggerMode);
  void SetLoadTriggerMode(std::int16_t Index, std::int16_t Value);
  void SetWindowVisible(std::int16_t Value);
  void SetLoadListFileName(std::int16_t Index, std::int16_t Value, const std::string& name);
  std::int16_t SetCommStart();
  void SetAddrFF(std::int16_t bFF);
  void SetGetLoadBarCode(std::int16_t Index);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace tavrix
