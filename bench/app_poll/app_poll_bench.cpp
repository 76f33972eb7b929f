// Prints, for the main window polling a simulated load at 9600 and 38400 baud: readings answers
// shown per second, and the time from a click on a mode button to the mode request on the wire.
#include "app/ui/form_main.h"
#include "link/protocol/frame_codec.h"
#include "link/tavrix/tavrix_ctrl.h"
#include "tests/app/ui/window_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace veldar;
using namespace veldar::testing;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kReadingsWindowMs = 10000;
constexpr int kClicks = 12;

struct WireWatch {
  std::atomic<long> readingsAnswers{0};
  std::atomic<Clock::rep> lastModeRequest{0};  // written on whichever thread traces the frame
};

void Measure(int baud) {
  DataDir data;
  ConfigFile config = DefaultConfig();
  config.record.setBaudRate(baud);
  data.writeConfig(config);
  auto load = simulatedLoad(data.file(QStringLiteral("load-COM1")), "VL150", baud);
  data.mapPorts({{1, data.file(QStringLiteral("load-COM1"))}});
  WireWatch watch;
  auto window = openMainWindow(data);
  window->link().SetTraceFunction([&watch](tavrix::TraceDirection direction, int, std::span<const std::uint8_t> bytes) {
    if (bytes.size() < loadlink::kFrameLength) return;
    if (direction == tavrix::TraceDirection::Received && bytes[2] == loadlink::code::ReadInputs) ++watch.readingsAnswers;
    if (direction == tavrix::TraceDirection::Sent && bytes[2] == loadlink::code::SetMode) watch.lastModeRequest = Clock::now().time_since_epoch().count();
  });
  window->show();
  if (!QTest::qWaitFor([&] { return window->startupFinished() && watch.readingsAnswers > 3; }, 30000)) {
    std::printf("%6d baud: the load was not polled\n", baud);
    return;
  }

  const long before = watch.readingsAnswers;
  QTest::qWait(kReadingsWindowMs);
  const double perSecond = (watch.readingsAnswers - before) * 1000.0 / kReadingsWindowMs;

  std::vector<double> latencies;
  for (int i = 0; i < kClicks; ++i) {
    auto* target = window->findChild<QPushButton*>(i % 2 == 0 ? QStringLiteral("sbCV") : QStringLiteral("sbCC"));
    const Clock::time_point clicked = Clock::now();
    target->click();
    if (!QTest::qWaitFor([&] { return watch.lastModeRequest.load() > clicked.time_since_epoch().count(); }, 5000)) continue;
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::duration(watch.lastModeRequest.load()) - clicked.time_since_epoch()).count());
    QTest::qWait(700);  // let the batch settle into readings again
  }
  std::sort(latencies.begin(), latencies.end());
  if (latencies.empty()) {
    std::printf("%6d baud: %.2f readings shown/s; no mode request seen\n", baud, perSecond);
    return;
  }
  std::printf("%6d baud: %.2f readings shown/s; click to mode request on the wire: median %.1f ms, max %.1f ms (%zu clicks)\n",
              baud, perSecond, latencies[latencies.size() / 2], latencies.back(), latencies.size());
  window->link().SetTraceFunction({});
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("VELDAR_NO_PORT_SCAN", "1");
  QApplication app(argc, argv);
  for (int baud : {9600, 38400}) Measure(baud);
  return 0;
}
