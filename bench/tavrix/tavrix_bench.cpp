// Figures of the Tavrix control over pseudo-terminals:
//   1. latency from a reply's last byte to ReceiveData (single port), with the line-silence rule
//      and with fast framing;
//   2. CPU time of an idle control with one open port;
//   3. with 32 ports in multi-port mode, the time from one send to the one notification.
// Usage: tavrix_bench [idle-seconds (default 60)]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "bench/support/control_bench.h"
#include "link/tavrix/tavrix_ctrl.h"
#include "link/tavrix/tavrix_ports.h"
#include "tests/link/protocol/reply_frames.h"
#include "tests/link/tavrix/scripted_load.h"

namespace {

using benchsupport::Clock;
using benchsupport::CpuSeconds;
using benchsupport::Ms;
using benchsupport::PrintSpread;
using Host = benchsupport::ControlHost<tavrix::CTavrixCtrl>;

// Maps a scripted pty to COM 1, opens it and runs twenty rounds. Each round sends a read request,
// lets the pty answer with a readings reply, and records the time from the end of that write to
// the callback's timestamp.
void ReplyLatency(bool fastFraming) {
  tavrixtest::ScriptedLoad load;
  tavrix::SetPortDevice(1, load.DevicePath());
  Host host;
  host.ctrl.SetFastFraming(fastFraming ? 1 : 0);
  host.ctrl.SetCommPort(1);
  if (host.ctrl.SetCommStart() != 1) return void(std::puts("latency: cannot open the pty"));
  std::vector<double> samples;
  for (int i = 0; i < 20; ++i) {
    host.ctrl.SetLoadReadInputDatas(1);
    // Sampling stops once NextRequest reports no request.
    if (!load.NextRequest()) break;
    load.Send(testreplies::Readings(12, 1, 12));
    // Taken after Send returns, so each sample starts once the reply has been written to the pty.
    const auto lastByte = Clock::now();
    // Notifications accumulate over the loop, so round i waits for notification i+1; timing out
    // after kWait ends the sampling.
    if (!host.WaitFor(static_cast<std::size_t>(i + 1))) break;
    samples.push_back(Ms(host.notifiedAt - lastByte).count());
  }
  // Nothing is printed without at least one sample.
  if (samples.empty()) return;
  PrintSpread(fastFraming ? "reply last byte -> ReceiveData, fast framing"
                          : "reply last byte -> ReceiveData (includes the 100 ms line silence)",
              samples);
}

// Measures process CPU time while the dispatcher runs one open idle port for the given number of
// seconds.
void IdleCpu(int seconds) {
  tavrixtest::ScriptedLoad load;
  tavrix::SetPortDevice(2, load.DevicePath());
  Host host;
  host.ctrl.SetCommPort(2);
  if (host.ctrl.SetCommStart() != 1) return void(std::puts("idle: cannot open the pty"));
  const double before = CpuSeconds();
  const auto start = Clock::now();
  // The predicate never becomes true, so RunUntil returns only after the full duration.
  host.dispatcher.RunUntil([] { return false; }, std::chrono::seconds(seconds));
  const double cpu = CpuSeconds() - before;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("idle control, one open port, %.0f s: CPU %.3f s (%.2f %% of one core)\n", wall, cpu, 100 * cpu / wall);
}

// Maps 32 ptys to ports 10 to 41 in multi-port mode, answers requests from one thread per pty, and
// times ten sends.
void MultiPortRoundTrip() {
  constexpr int kPorts = 32;
  std::vector<std::unique_ptr<tavrixtest::ScriptedLoad>> loads;
  std::vector<std::int32_t> list;
  for (int i = 0; i < kPorts; ++i) {
    loads.push_back(std::make_unique<tavrixtest::ScriptedLoad>());
    list.push_back(10 + i);
    tavrix::SetPortDevice(10 + i, loads.back()->DevicePath());
  }
  Host host;
  host.ctrl.SetAddrFF(1);
  host.ctrl.SetCommPortSingeOrMul(1);
  host.ctrl.SetCommPortParam(kPorts, list.data());
  if (host.ctrl.SetCommStart() != 1) return void(std::puts("multi-port: cannot open the ptys"));
  std::atomic<bool> stop{false};
  std::vector<std::thread> responders;
  for (auto& load : loads) {
    // Each responder polls in 50 ms slices, so it sees the shared atomic stop flag shortly after
    // the main thread sets it.
    responders.emplace_back([&stop, l = load.get()] {
      while (!stop) {
        if (l->NextRequest(std::chrono::milliseconds(50))) l->Send(testreplies::Readings(12, 1, 12));
      }
    });
  }
  std::vector<double> samples;
  for (int i = 0; i < 10; ++i) {
    const auto sent = Clock::now();
    // The send names the first listed port; each sample ends at the first new notification.
    host.ctrl.SetLoadReadInputDatas(static_cast<std::int16_t>(list.front()));
    if (!host.WaitFor(static_cast<std::size_t>(i + 1))) break;
    samples.push_back(Ms(host.notifiedAt - sent).count());
    host.dispatcher.RunUntil([] { return false; }, std::chrono::milliseconds(200));  // let the lines settle
  }
  stop = true;
  // Joined before the loads the threads point to are destroyed at the end of the function.
  for (auto& t : responders) t.join();
  if (samples.empty()) return void(std::puts("multi-port: no notification"));
  PrintSpread("32 ports: send -> the one ReceiveData", samples);
  // Comparing total notifications with sends shows whether a send produced more than one
  // notification.
  std::printf("32 ports: notifications %zu for %zu sends\n", host.notifications, samples.size());
}

}  // namespace

int main(int argc, char** argv) {
  // The idle duration comes from the first argument, parsed by atoi.
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
  ReplyLatency(false);
  ReplyLatency(true);
  MultiPortRoundTrip();
  IdleCpu(idleSeconds);
  tavrix::ClearPortDevices();
  return 0;
}
