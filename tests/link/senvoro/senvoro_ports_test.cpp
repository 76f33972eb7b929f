// Opening and closing ports, per-port step tables and values, and the frames put on the wire.
#include <gtest/gtest.h>

#include "link/protocol/frame_codec.h"
#include "tests/link/senvoro/senvoro_fixture.h"

namespace senvorotest {
namespace {

namespace code = loadlink::code;
using Ports = SenvoroFixture;

TEST_F(Ports, OnlyComOneToTwentyNineOpen) {
  // All three COM numbers get a device, so range alone decides: COM30 is mapped yet refused, while
  // COM12 fails only for lack of a device.
  for (int com : {3, 29, 30}) Pty(com);
  EXPECT_EQ(ctrl->SetLoadCommOpen(30, 9600, 0), 0) << "mapped, but above 29";
  EXPECT_EQ(ctrl->SetLoadCommOpen(0, 9600, 0), 0);
  EXPECT_EQ(ctrl->SetLoadCommOpen(-3, 9600, 0), 0);
  EXPECT_EQ(ctrl->SetLoadCommOpen(12, 9600, 0), 0) << "no device for COM12";
  EXPECT_EQ(ctrl->SetLoadCommOpen(3, 9600, 0), 1);
  EXPECT_EQ(ctrl->SetLoadCommOpen(29, 9600, 0), 1);
  // Work mode 5 is what the getter returns for a port with no slot; a freshly opened port reports
  // 0.
  EXPECT_EQ(ctrl->GetLoadWorkMode(30), 5) << "a port that never opened has no slot";
  EXPECT_EQ(ctrl->GetLoadWorkMode(3), 0);
}

TEST_F(Ports, EachPortSendsFromItsOwnTableAndKeepsItsOwnValues) {
  loadsim::SimulatedPort& load3 = Load(3);
  loadsim::SimulatedPort& load4 = Load(4);
  ASSERT_EQ(ctrl->SetLoadCommOpen(3, 9600, 0), 1);
  ASSERT_EQ(ctrl->SetLoadCommOpen(4, 9600, 0), 1);

  // Each port has its own two-step table: step 0 sets a value, step 1 reads it back. The mode
  // argument picks the setpoint: 0 for CC (setpoints[0]) and 1 for CV (setpoints[1]).
  ctrl->SetLoadStepsCount(3, 2);
  ctrl->SetLoadOperationModeValue(3, 0, 0, 1.5);  // CC 1.5 A
  ctrl->SetLoadReadOperationModeValue(3, 1, 0);
  ctrl->SetLoadStepsCount(4, 2);
  ctrl->SetLoadOperationModeValue(4, 0, 1, 12.0);  // CV 12 V
  ctrl->SetLoadReadOperationModeValue(4, 1, 1);

  ASSERT_TRUE(Exchange(4, 0, code::Status));
  // Nothing reached COM3 while port 4's set step was exchanged, which shows the tables do not
  // share a wire.
  EXPECT_EQ(load3.snapshot().requestCount, 0u) << "port 4's step went to COM4 only";
  EXPECT_DOUBLE_EQ(load4.snapshot().settings.setpoints[1], 12.0);
  ASSERT_TRUE(Exchange(3, 0, code::Status));
  EXPECT_DOUBLE_EQ(load3.snapshot().settings.setpoints[0], 1.5);

  ASSERT_TRUE(Exchange(3, 1, code::ReadCcCurrent));
  // The current port follows whichever port gave the latest reply.
  EXPECT_EQ(ctrl->GetCommPortCur(), 3);
  ASSERT_TRUE(Exchange(4, 1, code::ReadCvVoltage));
  EXPECT_EQ(ctrl->GetCommPortCur(), 4);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadOperationModeValue(3), 1.5);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadOperationModeValue(4), 12.0);
  EXPECT_EQ(ctrl->GetLoadIsHaveNewData(3), code::ReadCcCurrent);
  EXPECT_EQ(ctrl->GetLoadIsHaveNewData(4), code::ReadCvVoltage);
  // COM3's history holds only its own set and read codes, never port 4's CV codes.
  for (int request : load3.snapshot().recentCodes) {
    EXPECT_TRUE(request == code::SetCcCurrent || request == code::ReadCcCurrent) << "COM3 got " << request;
  }
}

TEST_F(Ports, FramesCarryAddressFFAndTheWholeCurrent) {
  testsupport::PtyPair& pty = Pty(5);
  ASSERT_EQ(ctrl->SetLoadCommOpen(5, 9600, 0), 1);
  // The address is stored but the frame still carries 0xFF in byte 1.
  ctrl->SetLoadAddress(5, 7);  // recorded, never sent
  ctrl->SetLoadStepsCount(5, 1);
  ctrl->SetLoadOperationModeValue(5, 0, 0, 1.5);
  ctrl->SetLoadSendOneCommBuf(5, 0);
  const std::vector<std::uint8_t> frame = pty.read(loadlink::kFrameLength, kWait);
  ASSERT_EQ(frame.size(), loadlink::kFrameLength);
  EXPECT_EQ(frame[0], 0xAA);
  EXPECT_EQ(frame[1], 0xFF);
  EXPECT_EQ(frame[2], code::SetCcCurrent);
  // 1.5 A times 10000 is 15000, 0x3A98, sent low byte first: 0x98, then 0x3A.
  EXPECT_EQ(frame[3], 0x98) << "1.5 A is 15000, never shared out";
  EXPECT_EQ(frame[4], 0x3A);
  EXPECT_TRUE(loadlink::ChecksumOk(frame));
}

TEST_F(Ports, ARefusedValueLeavesItsStepEmptyAndSendsNothing) {
  testsupport::PtyPair& pty = Pty(5);
  ASSERT_EQ(ctrl->SetLoadCommOpen(5, 9600, 0), 1);
  ctrl->SetLoadStepsCount(5, 2);
  ctrl->SetLoadOperationMode(5, 0, 1);
  ctrl->SetLoadReadModel(5, 1);
  // 1e6 A is 1e10 in 0.1 mA steps, above the 32-bit maximum of 4294967295. The refused value
  // empties step 0, even though SetLoadOperationMode had just filled it.
  ctrl->SetLoadOperationModeValue(5, 0, 0, 1e6);  // beyond the 32-bit field of 0.1 mA
  EXPECT_EQ(ctrl->StepCommand(5, 0), 0) << "the previous request is still in the step";
  // An unchanged indicator after sending step 0 shows that nothing was sent; the first frame to
  // reach the terminal then comes from step 1.
  const bool indicator = ctrl->SendIndicator();
  ctrl->SetLoadSendOneCommBuf(5, 0);
  EXPECT_EQ(ctrl->SendIndicator(), indicator);
  ctrl->SetLoadSendOneCommBuf(5, 1);
  const std::vector<std::uint8_t> frame = pty.read(loadlink::kFrameLength, kWait);
  ASSERT_EQ(frame.size(), loadlink::kFrameLength);
  EXPECT_EQ(frame[2], code::ReadModel) << "the empty step put a frame on the wire";
}

// Fast framing against a load that puts stray bytes before every reply: each reply is taken at
// once, as the 26 bytes of the reply alone.
TEST_F(Ports, FastFramingSkipsStrayBytesBeforeAReply) {
  loadsim::SimulatedPortOptions options;
  options.startUnderPcControl = true;
  std::string error;
  // With "stray=1" the load puts extra bytes ahead of each reply; fast framing is switched on
  // before the port opens.
  options.faults = *loadsim::ParseFaults("stray=1", error);
  loads[6] = std::make_unique<loadsim::SimulatedPort>(options);
  MapPort(6, loads[6]->devicePath());
  ctrl->SetFastFraming(1);
  ASSERT_EQ(ctrl->SetLoadCommOpen(6, 9600, 0), 1);
  // Each of the six exchanges must notify within 500 ms, far less than kWait, so a reply left
  // waiting for more bytes would fail.
  for (int i = 0; i < 6; ++i) {
    const std::size_t before = received.size();
    ctrl->SetLoadReadInputDatas(6);
    EXPECT_TRUE(dispatcher.RunUntil([&] { return received.size() > before; }, std::chrono::milliseconds(500)))
        << "exchange " << i;
  }
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back(), (Received{6, code::ReadInputs}));
}

TEST_F(Ports, StartCommOnAFreshControlOpensComOne) {
  loadsim::SimulatedPort& load = Load(1);
  // Port 5 has no slot, so nothing opens and COM1 still reports the no-slot mode 5.
  ctrl->SetLoadStartComm(5);  // port 5 has no slot: nothing opens
  EXPECT_EQ(ctrl->GetLoadWorkMode(1), 5);
  ctrl->SetLoadStartComm(0);  // port 0 names the first unused slot
  ctrl->SetLoadReadInputDatas(1);
  ASSERT_TRUE(Exchange(1, 0, code::ReadInputs));
  EXPECT_GT(ctrl->GetLoadVoltage(1), 20.0) << "the simulated source stands at 24 V";

  ctrl->SetLoadStopComm(1);
  // The count is taken after the stop, so the send to the closed port adds nothing and the rise
  // comes from the exchange after reopening.
  const std::uint64_t before = load.snapshot().requestCount;
  ctrl->SetLoadSendOneCommBuf(1, 0);  // closed: goes nowhere
  ctrl->SetLoadStartComm(1);          // reopens COM1 for the same slot
  ASSERT_TRUE(Exchange(1, 0, code::ReadInputs));
  EXPECT_EQ(ctrl->GetCommPortCur(), 1);
  EXPECT_GE(load.snapshot().requestCount, before + 1);
}

TEST_F(Ports, AnUnpluggedPortLeavesTheOthersWorking) {
  testsupport::PtyPair& pty = Pty(6);
  Load(7);
  ASSERT_EQ(ctrl->SetLoadCommOpen(6, 9600, 0), 1);
  ASSERT_EQ(ctrl->SetLoadCommOpen(7, 9600, 0), 1);
  ctrl->SetLoadReadInputDatas(6);
  ASSERT_EQ(pty.read(loadlink::kFrameLength, kWait).size(), loadlink::kFrameLength);
  // Closing both ends of the terminal stands for an unplugged device; the three sends to it must
  // not stop COM7.
  pty.closeMaster();
  pty.closeSlave();
  for (int i = 0; i < 3; ++i) ctrl->SetLoadSendOneCommBuf(6, 0);
  ctrl->SetLoadReadInputDatas(7);
  ASSERT_TRUE(Exchange(7, 0, code::ReadInputs));
  // The frame sent to COM6 was never answered, so every record belongs to COM7.
  for (const Received& r : received) EXPECT_EQ(r.port, 7);
}

TEST_F(Ports, StopCommClosesEveryPortAndStartCommReopensWithTheBaudRate) {
  loadsim::SimulatedPort& load3 = Load(3);
  loadsim::SimulatedPort& load4 = Load(4);
  ASSERT_EQ(ctrl->SetLoadCommOpen(3, 9600, 0), 1);
  ASSERT_EQ(ctrl->SetLoadCommOpen(4, 9600, 0), 1);
  ctrl->SetLoadStopComm(12);  // no slot: nothing closes
  ctrl->SetLoadReadInputDatas(4);
  ASSERT_TRUE(Exchange(4, 0, code::ReadInputs));

  // Stopping COM3 also closes COM4, as the unchanged request counts below show.
  ctrl->SetLoadStopComm(3);
  const std::uint64_t before3 = load3.snapshot().requestCount;
  const std::uint64_t before4 = load4.snapshot().requestCount;
  ctrl->SetLoadSendOneCommBuf(3, 0);
  ctrl->SetLoadSendOneCommBuf(4, 0);
  // A closed port can be opened by number again at once: nothing holds its device.
  testsupport::PtyPair& start = Pty(1);
  ctrl->SetLoadCommBaudrate(12, 2400);  // no slot: ignored
  // The baud rate is set through port 4's slot while it is closed, and StartComm(4) opens COM1 at
  // that rate.
  ctrl->SetLoadCommBaudrate(4, 19200);
  ctrl->SetLoadStartComm(4);            // opens the start port, COM1, at the control's baud rate
  EXPECT_EQ(start.lineSpeed(), 19200);
  ctrl->SetLoadReadInputDatas(1);
  EXPECT_EQ(start.read(loadlink::kFrameLength, kWait).size(), loadlink::kFrameLength);
  EXPECT_EQ(load3.snapshot().requestCount, before3) << "COM3 was closed";
  EXPECT_EQ(load4.snapshot().requestCount, before4) << "COM4 was closed with it";
}

TEST(SenvoroWithoutWindow, EveryMethodIsHarmless) {
  // A control built without a poster does nothing: open returns 0, getters return their empty
  // values, and out-arguments are left alone, null ones included.
  senvoro::CSenvoroCtrl ctrl;
  EXPECT_EQ(ctrl.SetLoadCommOpen(3, 9600, 0), 0);
  ctrl.SetLoadStartComm(0);
  ctrl.SetLoadStepsCount(0, 3);
  ctrl.SetLoadReadInputDatas(0);
  double voltage = -1;
  ctrl.GetLoadDatas(0, &voltage, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(voltage, -1) << "out-arguments untouched";
  EXPECT_EQ(ctrl.GetLoadWorkMode(0), 5);
  EXPECT_EQ(ctrl.GetLoadListOperationMode(0), 5);
  EXPECT_EQ(ctrl.GetLoadReturnParam(0), 0);
  EXPECT_EQ(ctrl.GetLoadDroppedFrames(0), 0);
  EXPECT_EQ(ctrl.GetLoadModel(0), "");
  EXPECT_FALSE(ctrl.SendIndicator());
}

}  // namespace
}  // namespace senvorotest
