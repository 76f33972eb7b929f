// A host of the Senvoro library: opens one load's serial port, identifies the load, sets CC 1 A with
// the input on, prints a few readings and leaves the load with its input off. Every method names
// the load's port first.
//   g++ senvoro_example.cpp $(pkg-config --cflags --libs senvoro) -o senvoro_example
//   ./senvoro_example /dev/ttyUSB0
// The program has no event loop: a HostDispatcher runs the library's notifications on its thread.
#include <senvoro/host_dispatcher.h>
#include <senvoro/senvoro_ctrl.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

constexpr std::int16_t kCom = 1;  // the COM number the device is given
constexpr std::int16_t kModeCc = 0;

class Host {
 public:
  Host() : load_(dispatcher_.Poster()) {
    load_.SetReceiveDataCallback([this] { ++answers_; });
  }
  senvoro::CSenvoroCtrl& load() { return load_; }

  // Sends the one request `fill` writes into the port's step 0; true when the load answered.
  bool Step(const std::function<void()>& fill) {
    load_.SetLoadStepsCount(kCom, 1);
    fill();
    return Send([this] { load_.SetLoadSendOneCommBuf(kCom, 0); });
  }
  bool Send(const std::function<void()>& send) {
    const int before = answers_;
    send();
    return dispatcher_.RunUntil([&] { return answers_ > before; }, std::chrono::seconds(3));
  }

 private:
  loadlink::HostDispatcher dispatcher_;
  senvoro::CSenvoroCtrl load_;
  int answers_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: senvoro_example DEVICE\n");
    return 2;
  }
  senvoro::SetPortDevice(kCom, argv[1]);
  Host host;
  senvoro::CSenvoroCtrl& load = host.load();
  if (load.SetLoadCommOpen(kCom, 9600, 0) == 0) {
    std::fprintf(stderr, "senvoro_example: cannot open %s\n", argv[1]);
    return 1;
  }
  if (!host.Step([&] { load.SetLoadControlMode(kCom, 0, 1); }) || !host.Step([&] { load.SetLoadReadModel(kCom, 0); })) {
    std::fprintf(stderr, "senvoro_example: no answer from the load on %s\n", argv[1]);
    return 1;
  }
  std::printf("model: %s\n", load.GetLoadModel(kCom).c_str());
  const bool set = host.Step([&] { load.SetLoadOperationMode(kCom, 0, kModeCc); }) &&
                   host.Step([&] { load.SetLoadOperationModeValue(kCom, 0, kModeCc, 1.0); }) &&
                   host.Step([&] { load.SetLoadInputState(kCom, 0, 1); });
  std::printf("CC 1 A, input on: %s\n", set ? "done" : "no answer");
  for (int i = 0; set && i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!host.Send([&] { load.SetLoadReadInputDatas(kCom); })) break;
    std::printf("reading: %.3f V %.4f A %.3f W\n", load.GetLoadVoltage(kCom), load.GetLoadCurrent(kCom),
                load.GetLoadPower(kCom));
  }
  host.Step([&] { load.SetLoadInputState(kCom, 0, 0); });
  load.SetLoadStopComm(kCom);
  return set ? 0 : 1;
}
