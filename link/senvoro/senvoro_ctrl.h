// CSenvoroCtrl: the single-port link control. Each load sits on its own serial port and every
// method that concerns a load names that port first; each port keeps its own step table and its
// own decoded values. Step setters fill the port's table, SetLoadSendOneCommBuf sends one step, and
// the ReceiveData callback tells the host that a reply has arrived on some port (GetCommPortCur
// says which); the getters then return that port's values.
//
// Threads: every method must be called on the host's own thread; frames are written on it. Each
// open port has a monitor thread that reads replies and hands them to the host's thread through
// the post function given at creation; they are decoded there and ReceiveData is raised there. The
// post function is called from the monitor threads and must be thread-safe
// (HostDispatcher::Poster() of host_dispatcher.h, installed beside this header, or a queued Qt call
// both are).
//
// COM numbers 1..29 name serial devices through Ports.map in the data directory (SetPortDataDirectory
// below, else $VELDAR_DATA_DIR, else the folder of a portable copy's executable, else
// $XDG_DATA_HOME/veldar), or through a device path a host gives a COM number (SetPortDevice).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "senvoro_export.h"

namespace senvoro {

// Runs a function on the host's thread, later. Called from the ports' monitor threads.
using PostFunction = std::function<void(std::function<void()>)>;

class SENVORO_API CSenvoroCtrl {
 public:
  // A control without its window: no engine, every method harmless until CreateControlWindow.
  CSenvoroCtrl();
  // A control whose window is created at once with the host's post function.
  explicit CSenvoroCtrl(PostFunction post);
  ~CSenvoroCtrl();  // destroys the window: every port closed
  CSenvoroCtrl(const CSenvoroCtrl&) = delete;
  CSenvoroCtrl& operator=(const CSenvoroCtrl&) = delete;

  // Creating the window creates the engine with its 255 port slots. False when `post` is empty or
  // the window already exists.
  bool CreateControlWindow(PostFunction post);
  // Closes every port and deletes the engine with all per-port state.
  void DestroyControlWindow();
  bool HasControlWindow() const;

  // The host's ReceiveData handler (no arguments), run on the host's thread once per accepted reply.
  void SetReceiveDataCallback(std::function<void()> callback);

  // Fast framing (off by default): a whole reply to the frame last sent on the port is taken at once
  // instead of after a short wait for more bytes, and stray bytes before it are skipped. Applies to
  // open ports and to ports opened later.
  void SetFastFraming(std::int16_t Value);

  // Frames of Port's steps that were sent but never reached the line since the port was opened:
  // the port could not write them within the send budget (about 60 ms, which keeps the host's
  // thread free while a reply is being read or the line is stalled) or the write failed. Each is
  // also logged as dropped in the debug log. 0 when Port has no slot.
  std::int32_t GetLoadDroppedFrames(std::int16_t Port);

  // Window state kept in place of drawing.
  bool IsWindowVisible() const;
  bool SendIndicator() const;     // toggled on every send
  bool ReceiveIndicator() const;  // toggled on every notification
  // The command code step `Index` of `Port`'s table holds; 0 for an empty step (never written, or
  // cleared by a setter that refused its values: sending it sends nothing), for an index outside
  // the count and for a port without a slot.
  std::int16_t StepCommand(std::int16_t Port, std::int16_t Index) const;

  // --- The 73 methods, in dispatch-id order ---------------------------------------------------
  void SetLoadLocalKey(std::int16_t Port, std::int16_t Index, std::int16_t Value);
  void SetLoadOperationModeValue(std::int16_t Port, std::int16_t Index, std::int16_t Mode, double Value);
  void SetLoadOperationMode(std::int16_t Port, std::int16_t Index, std::int16_t Mode);
  void SetLoadReadOperationModeValue(std::int16_t Port, std::int16_t Index, std::int16_t Mode);
  void SetLoadReadOperationMode(std::int16_t Port, std::int16_t Index);
  void SetLoadRunStep(std::int16_t Port, std::int16_t Index);
  void SetLoadStepsCount(std::int16_t Port, std::int16_t Index);
  void SetLoadRemoteMeasure(std::int16_t Port, std::int16_t Index, std::int16_t Value);
  void GetLoadReadedDatas(std::int16_t Port, double* Voltage, double* Current, double* Power,
                          std::int16_t* Operation, std::int16_t* Query);
  void SetLoadReadInputDatas(std::int16_t Port);
  void SetLoadInputState(std::int16_t Port, std::int16_t Index, std::int16_t Value);
  void SetLoadControlMode(std::int16_t Port, std::int16_t Index, std::int16_t Value);
  void GetLoadDatas(std::int16_t Port, double* Voltage, double* Current, double* Power,
                    std::int16_t* OpterateState, std::int16_t* QueryState);
  void SetLoadReadModel(std::int16_t Port, std::int16_t Index);
  void SetLoadAddress(std::int16_t Port, std::int16_t Value);
  void SetLoadStartComm(std::int16_t Port);
  void SetLoadStopComm(std::int16_t Port);
  void SetLoadCommPort(std::int16_t Value);
  void SetGetLoadBarCode(std::int16_t Port, std::int16_t Index);
  void SetLoadRunMode(std::int16_t Port, std::int16_t Index, std::int16_t Mode);
  void SetLoadListOperationMode(std::int16_t Port, std::int16_t Index, std::int16_t Mode);
  void SetGetLoadListOperationMode(std::int16_t Port, std::int16_t Index);
  void SetLoadListRepeatMode(std::int16_t Port, std::int16_t Index, std::int16_t Mode);
  void SetGetLoadListRepeatMode(std::int16_t Port, std::int16_t Index);
  void SetLoadListStepCount(std::int16_t Port, std::int16_t Index, std::int16_t Value);
  void SetGetLoadListStepCount(std::int16_t Port, std::int16_t Index);
  void SetGetLoadListOneStepValue(std::int16_t Port, std::int16_t Index, std::int16_t Step, std::int16_t Mode);
  void SetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index, double Value);
  void SetGetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index);
  void SetLoadOnValue(std::int16_t Port, std::int16_t Index, double Value);
  void SetGetLoadOnValue(std::int16_t Port, std::int16_t Index);
  std::int16_t SetLoadOnState(std::int16_t Port, std::int16_t Index, std::int16_t Value);
  void SetGetLoadOnState(std::int16_t Port, std::int16_t Index);
  void SetLoadTriggerMode(std::int16_t Port, std::int16_t Index, std::int16_t Value);
  void SetGetLoadTriggerMode(std::int16_t Port, std::int16_t Index);
  void SetLoadIsSingle(std::int16_t Port, std::int16_t Value);
  void SetLoadMaxVoltage(std::int16_t Port, std::int16_t Index, double Value);
  void SetLoadMaxCurrent(std::int16_t Port, std::int16_t Index, double Value);
  void SetLoadMaxPower(std::int16_t Port, std::int16_t Index, double Value);
  void SetLoadSendOneCommBuf(std::int16_t Port, std::int16_t Value);
  std::int16_t GetLoadIsHaveNewData(std::int16_t Port);
  std::int16_t GetLoadReturnParam(std::int16_t Port);
  std::int16_t SetLoadReadGoNgData(std::int16_t Port, std::int16_t Index);
  std::string GetLoadModel(std::int16_t Port);
  std::string GetLoadVersion(std::int16_t Port);
  std::string GetLoadBarCode(std::int16_t Port);
  double GetLoadVoltage(std::int16_t Port);
  double GetLoadCurrent(std::int16_t Port);
  double GetLoadPower(std::int16_t Port);
  std::int16_t GetLoadOperation(std::int16_t Port);
  std::int16_t GetLoadQuery(std::int16_t Port);
  double GetLoadOperationModeValue(std::int16_t Port);
  void SetLoadListSaveArea(std::int16_t Port, std::int16_t Index, std::int16_t Area);
  void SetLoadListSaveMode(std::int16_t Port, std::int16_t Index, std::int16_t Mode);
  void SetGetLoadRunMode(std::int16_t Port, std::int16_t Index);
  void SetLoadSendTrigger(std::int16_t Port, std::int16_t Index);
  void SetLoadTranValue(std::int16_t Port, std::int16_t Index, std::int16_t Mode, double StartA, double DelayA,
                        double StartB, double DelayB, std::int16_t TriggerMode);
  void SetLoadReadMaxValue(std::int16_t Port, std::int16_t Index, std::int16_t Mode);
  double GetLoadMaxVoltage(std::int16_t Port);
  double GetLoadMaxCurrent(std::int16_t Port);
  double GetLoadMaxPower(std::int16_t Port);
  void SetCommParity(std::int16_t Port, std::int16_t Value);
  std::int16_t GetLoadOperationMode(std::int16_t Port);
  void SetLoadListFileName(std::int16_t Port, std::int16_t Index, std::int16_t Value, const std::string& name);
  void SetWindowVisible(std::int16_t Value);
  std::int16_t GetCommPortCur();
  std::int16_t SetLoadCommOpen(std::int16_t Port, std::int32_t Bps, std::int16_t Parity);
  void SetLoadListOneStepValue(std::int16_t Port, std::int16_t Index, std::int16_t Step, std::int16_t Mode,
                               double Value, double Delay);
  void SetGetLoadWorkMode(std::int16_t Port, std::int16_t Index);
  std::int16_t GetLoadWorkMode(std::int16_t Port);
  std::int16_t GetLoadListOperationMode(std::int16_t Port);
  void SetLoadCommBaudrate(std::int16_t Port, std::int32_t Value);
  std::int16_t GetLoadAddress();
  // Beyond the 73 methods: the port's battery-test protection as last read back (replies 79, 81
  // and 83, each raising ReceiveData): battery minimum voltage in volts, load-on time in seconds,
  // load-on timer armed (1) or not (0). 0 for a port without a slot or before the first answer.
  double GetLoadBatteriesMinVoltage(std::int16_t Port);
  double GetLoadOnValue(std::int16_t Port);
  std::int16_t GetLoadOnState(std::int16_t Port);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// Where the controls of this process find their serial devices: the directory whose Ports.map
// resolves COM numbers, and device paths given COM numbers ahead of the map until ClearPortDevices.
SENVORO_API void SetPortDataDirectory(const std::string& directory);
SENVORO_API void SetPortDevice(int com, const std::string& devicePath);
SENVORO_API void ClearPortDevices();

}  // namespace senvoro
