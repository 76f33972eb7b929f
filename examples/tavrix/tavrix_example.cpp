// A host of the Tavrix library: opens one load's serial port, identifies the load, sets CC 1 A with
// the input on, prints a few readings and leaves the load with its input off.
//   g++ tavrix_example.cpp $(pkg-config --cflags --libs tavrix) -o tavrix_example
//   ./tavrix_example /dev/ttyUSB0
// The program has no event loop: a HostDispatcher runs the library's notifications on its thread.
#include <tavrix/host_dispatcher.h>
#include <tavrix/tavrix_ctrl.h>
#include <tavrix/tavrix_ports.h>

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
  tavrix::CTavrixCtrl& load() { return load_; }

  // Sends the one request `fill` writes into step 0; true when the load answered.
  bool Step(const std::function<void()>& fill) {
    load_.SetLoadStepsCount(1);
    fill();
    return Send([this] { load_.SetLoadSendOneCommBuf(0); });
  }
  bool Send(const std::function<void()>& send) {
    const int before = answers_;
    send();
    return dispatcher_.RunUntil([&] { return answers_ > before; }, std::chrono::seconds(3));
  }

 private:
  loadlink::HostDispatcher dispatcher_;
  tavrix::CTavrixCtrl load_;
  int answers_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tavrix_example DEVICE\n");
    return 2;
  }
  tavrix::SetPortDevice(kCom, argv[1]);
  Host host;
  tavrix::CTavrixCtrl& load = host.load();
  load.SetCommPort(kCom);
  load.SetCommBaudrate(9600);
  if (load.SetCommStart() == 0) {
    std::fprintf(stderr, "tavrix_example: cannot open %s\n", argv[1]);
    return 1;
  }
  if (!host.Step([&] { load.SetLoadControlMode(0, 1); }) || !host.Step([&] { load.SetLoadReadModel(0); })) {
    std::fprintf(stderr, "tavrix_example: no answer from the load on %s\n", argv[1]);
    return 1;
  }
  std::printf("model: %s\n", load.GetLoadModel().c_str());
  const bool set = host.Step([&] { load.SetLoadOperationMode(0, kModeCc); }) &&
                   host.Step([&] { load.SetLoadOperationModeValue(0, kModeCc, 1.0); }) &&
                   host.Step([&] { load.SetLoadInputState(0, 1); });
  std::printf("CC 1 A, input on: %s\n", set ? "done" : "no answer");
  for (int i = 0; set && i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!host.Send([&] { load.SetLoadReadInputDatas(kCom); })) break;
    std::printf("reading: %.3f V %.4f A %.3f W\n", load.GetLoadVoltage(), load.GetLoadCurrent(), load.GetLoadPower());
  }
  host.Step([&] { load.SetLoadInputState(0, 0); });
  load.SetCommStop();
  return set ? 0 : 1;
}
