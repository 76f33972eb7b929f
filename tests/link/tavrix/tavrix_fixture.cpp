/*
 * Sets up each test with its own data directory and a control whose ReceiveData handler appends
 * the notified code and current port to received. The control's trace counts received chunks per
 * port. Loads are made on first use and mapped to their COM numbers. The open helpers replay the
 * application's connection sequences, then wait for a first request so the monitors are serving.
 * Answer waits by running the dispatcher until the trace count catches up, whereas
 * AnswerUndelivered only polls that count, so queued notifications stay queued.
 */
#include "tests/link/tavrix/tavrix_fixture.h"

#include <unistd.h>

#include <thread>

#include "link/tavrix/tavrix_ports.h"

namespace tavrixtest {

TavrixFixture::TavrixFixture()
    : dataDir(std::filesystem::path(::testing::TempDir()) / ("tavrix-" + std::to_string(::getpid()))) {
  std::filesystem::create_directories(dataDir);
  tavrix::SetPortDataDirectory(dataDir.string());
  ctrl = std::make_unique<tavrix::CTavrixCtrl>(dispatcher.Poster());
  ctrl->SetReceiveDataCallback([this] { received.push_back({ctrl->GetLoadIsHaveNewData(), ctrl->GetCommPortCur()}); });
  ctrl->SetTraceFunction([this](tavrix::TraceDirection direction, int port, std::span<const std::uint8_t>) {
    // The trace runs on the port's monitor thread, hence the atomics; the port number indexes a
    // 100-entry array, so COM numbers used here must stay below 100.
    if (direction == tavrix::TraceDirection::Received) ++chunksTaken[static_cast<std::size_t>(port)];
  });
}

TavrixFixture::~TavrixFixture() {
  // The control is reset first, while the port mapping and the directory it was given still exist.
  ctrl.reset();
  tavrix::ClearPortDevices();
  std::error_code ignored;
  std::filesystem::remove_all(dataDir, ignored);
}

ScriptedLoad& TavrixFixture::Load(int com) {
  auto& load = loads[com];
  if (!load) {
    load = std::make_unique<ScriptedLoad>();
    tavrix::SetPortDevice(com, load->DevicePath());
  }
  return *load;
}

void TavrixFixture::OpenSingle(int com, std::int16_t address) {
  Load(com);
  ctrl->SetAddrFF(0);
  ctrl->SetCommPortSingeOrMul(0);
  ctrl->SetCommStop();
  ctrl->SetCommPort(static_cast<std::int16_t>(com));
  ctrl->SetCommBaudrate(9600);
  ASSERT_EQ(ctrl->SetCommStart(), 1);
  // The address is set only after SetCommStart, because one given before the start has no effect.
  ctrl->SetLoadAddress(address);
  AwaitMonitors({com});
}

void TavrixFixture::OpenMulti(const std::vector<std::int32_t>& coms) {
  for (int com : coms) Load(com);
  ctrl->SetAddrFF(1);
  ctrl->SetCommPortSingeOrMul(1);
  ctrl->SetCommStop();
  ctrl->SetCommPortParam(static_cast<std::int16_t>(coms.size()), coms.data());
  ASSERT_EQ(ctrl->SetCommStart(), 1);
  AwaitMonitors(coms);
}

void TavrixFixture::AwaitMonitors(const std::vector<std::int32_t>& coms) {
  // A port drops what arrived before its monitor started; once a request has come out, the
  // monitor is serving the port and the loads may answer.
  ctrl->SetLoadReadInputDatas(static_cast<std::int16_t>(coms.front()));
  // Byte 2 of a frame is the command code; in multi-port mode the single call above must have
  // reached every listed load.
  for (int com : coms) ASSERT_EQ(Request(com)[2], loadlink::code::ReadInputs) << "COM" << com;
}

void TavrixFixture::Answer(int com, const loadlink::Frame& reply) { AnswerBytes(com, {reply.begin(), reply.end()}); }

void TavrixFixture::AnswerBytes(int com, const std::vector<std::uint8_t>& bytes) {
  Load(com).Send(bytes);
  // Each Send is counted as one chunk, so the wait is for the control to have taken this numbered
  // chunk on that port.
  const int expected = ++chunksSent[static_cast<std::size_t>(com)];
  // The trace counts chunks on the monitor thread, outside any posted task.
  ASSERT_TRUE(dispatcher.RunUntil([&] { return chunksTaken[static_cast<std::size_t>(com)] >= expected; }, kWait,
                                  std::chrono::milliseconds(10)))
      << "the control did not take the chunk from COM" << com;
}

void TavrixFixture::AnswerUndelivered(int com, const loadlink::Frame& reply) {
  Load(com).Send(reply);
  const int expected = ++chunksSent[static_cast<std::size_t>(com)];
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  // Sleeps and polls instead of calling RunUntil, so the dispatcher's queue is left unrun.
  while (chunksTaken[static_cast<std::size_t>(com)] < expected) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the control did not take the chunk from COM" << com;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool TavrixFixture::WaitForNotifications(std::size_t count, std::chrono::milliseconds within) {
  return dispatcher.RunUntil([&] { return received.size() >= count; }, within);
}

loadlink::Frame TavrixFixture::Request(int com) {
  const auto frame = Load(com).NextRequest();
  EXPECT_TRUE(frame.has_value()) << "no request on COM" << com;
  return frame.value_or(loadlink::Frame{});
}

}  // namespace tavrixtest
