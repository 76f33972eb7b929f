// Figures of the Senvoro control over pseudo-terminals:
//   1. latency from a reply's last byte to ReceiveData (the reply written at once);
//   2. round trip from a send to ReceiveData with a simulated load at 9600 baud wire pace;
//   3. CPU time of an idle control with 29 open ports;
//   4. how long a send holds the host's thread while the port is busy reading a reply that
//      trickles in byte by byte (the send waits for the port's lock; the target is about 60 ms).
// Usage: senvoro_bench [idle-seconds (default 20)]
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "bench/support/control_bench.h"
#include "link/senvoro/senvoro_ctrl.h"
#include "sim/simulated_port.h"
#include "tests/link/protocol/reply_frames.h"
#include "tests/support/pty_pair.h"

namespace {

namespace fs = std::filesystem;
using benchsupport::Clock;
using benchsupport::CpuSeconds;
using benchsupport::kWait;
using benchsupport::Ms;
using benchsupport::PrintSpread;
using Host = benchsupport::ControlHost<senvoro::CSenvoroCtrl>;

// A data folder whose Ports.map the control reads.
struct DataFolder {
  fs::path path = fs::temp_directory_path() / ("senvoro-bench-" + std::to_string(::getpid()));
  DataFolder() {
    fs::create_directories(path);
    ::setenv("VELDAR_DATA_DIR", path.c_str(), 1);
  }
  ~DataFolder() { fs::remove_all(path); }
  void Map(int com, const std::string& device) const {
    std::ofstream(path / "Ports.map", std::ios::app) << "COM" << com << "=" << device << "\n";
  }
};

void ReplyLatency(const DataFolder& data) {
  testsupport::PtyPair pty;
  data.Map(1, pty.devicePath());
  Host host;
  if (host.ctrl.SetLoadCommOpen(1, 9600, 0) != 1) return void(std::puts("latency: cannot open the pty"));
  std::vector<double> samples;
  for (int i = 0; i < 50; ++i) {
    host.ctrl.SetLoadReadInputDatas(1);
    if (pty.read(26, kWait).size() != 26) break;
    pty.write(testreplies::Bytes(testreplies::Readings(12, 1, 12)));
    const auto lastByte = Clock::now();
    if (!host.WaitFor(static_cast<std::size_t>(i + 1))) break;
    samples.push_back(Ms(host.notifiedAt - lastByte).count());
  }
  PrintSpread("reply last byte -> ReceiveData", samples);
}

void SimulatedRoundTrip(const DataFolder& data) {
  loadsim::SimulatedPortOptions options;
  options.startUnderPcControl = true;
  loadsim::SimulatedPort load(options);
  data.Map(2, load.devicePath());
  Host host;
  if (host.ctrl.SetLoadCommOpen(2, 9600, 0) != 1) return void(std::puts("round trip: cannot open the pty"));
  std::vector<double> samples;
  for (int i = 0; i < 30; ++i) {
    const auto sent = Clock::now();
    host.ctrl.SetLoadReadInputDatas(2);
    if (!host.WaitFor(static_cast<std::size_t>(i + 1))) break;
    samples.push_back(Ms(host.notifiedAt - sent).count());
  }
  PrintSpread("send -> ReceiveData, simulated load replying at 9600 baud wire pace", samples);
}

void IdleCpu(const DataFolder& data, int seconds) {
  std::vector<std::unique_ptr<testsupport::PtyPair>> ptys;
  for (int com = 1; com <= 29; ++com) {
    ptys.push_back(std::make_unique<testsupport::PtyPair>());
    data.Map(com, ptys.back()->devicePath());
  }
  Host host;
  for (std::int16_t com = 1; com <= 29; ++com) {
    if (host.ctrl.SetLoadCommOpen(com, 9600, 0) != 1) return void(std::printf("idle: cannot open COM%d\n", com));
  }
  const double before = CpuSeconds();
  const auto start = Clock::now();
  host.dispatcher.RunUntil([] { return false; }, std::chrono::seconds(seconds));
  const double cpu = CpuSeconds() - before;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("idle control, 29 open ports, %.0f s: CPU %.3f s (%.2f %% of one core)\n", wall, cpu, 100 * cpu / wall);
}

void SendWhileAReplyTrickles(const DataFolder& data) {
  testsupport::PtyPair pty;
  data.Map(3, pty.devicePath());
  Host host;
  if (host.ctrl.SetLoadCommOpen(3, 9600, 0) != 1) return void(std::puts("busy send: cannot open the pty"));
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    while (!stop) {
      pty.write({0x55});
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  host.ctrl.SetLoadStepsCount(3, 1);
  host.ctrl.SetLoadReadGoNgData(3, 0);
  std::vector<double> samples;
  for (int i = 0; i < 40; ++i) {
    const auto start = Clock::now();
    host.ctrl.SetLoadSendOneCommBuf(3, 0);
    samples.push_back(Ms(Clock::now() - start).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(37));
  }
  stop = true;
  trickle.join();
  PrintSpread("send while a reply trickles in: host thread held", samples);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("VELDAR_NO_PORT_SCAN", "1", 1);
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 20;
  {
    DataFolder data;
    ReplyLatency(data);
  }
  {
    DataFolder data;
    SimulatedRoundTrip(data);
  }
  {
    DataFolder data;
    SendWhileAReplyTrickles(data);
  }
  {
    DataFolder data;
    IdleCpu(data, idleSeconds);
  }
  return 0;
}
