// Prints, for the main window polling a simulated load at 9600, 38400 and 115200 baud, once paced
// by the 150 ms poll tick and once with fast framing and fast polling: readings answers shown per
// second, and the time from a click on a mode button to the mode request on the wire.
#include "app/core/poll_options.h"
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
#include <optional>
#include <vector>

using namespace veldar;
using namespace veldar::testing;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kReadingsWindowMs = 10000;
constexpr int kClicks = 12;

struct Pacing {
  const char* name;
  PollOptions options;
};
const Pacing kPacings[] = {
    {"poll tick (150 ms)", PollOptions{}},
    {"fast framing + fast polling", PollOptions{true, true, kDefaultMinimumSpacingMs}},
};

struct Figures {
  double readingsPerSecond = 0;
  std::optional<double> medianClickMs;  // none when no mode request was seen
  double maxClickMs = 0;
  std::size_t clicks = 0;
};

struct WireWatch {
  std::atomic<long> readingsAnswers{0};
  std::atomic<Clock::rep> lastModeRequest{0};  // written on whichever thread traces the frame
};

std::optional<Figures> Measure(int baud, const PollOptions& options) {
  DataDir data;
  ConfigFile config = DefaultConfig();
  config.record.setBaudRate(baud);
  data.writeConfig(config);
  if (!WritePollOptions(data.file(PollOptionsFileName()), options)) return std::nullopt;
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
    window->link().SetTraceFunction({});
    return std::nullopt;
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
  window->link().SetTraceFunction({});
  Figures figures;
  figures.readingsPerSecond = perSecond;
  std::sort(latencies.begin(), latencies.end());
  figures.clicks = latencies.size();
  if (!latencies.empty()) {
    figures.medianClickMs = latencies[latencies.size() / 2];
    figures.maxClickMs = latencies.back();
  }
  return figures;
}

void PrintRow(int baud, const Pacing& pacing, const std::optional<Figures>& figures) {
  if (!figures) {
    std::printf("| %6d | %-27s | the load was not polled |\n", baud, pacing.name);
  } else if (!figures->medianClickMs) {
    std::printf("| %6d | %-27s | %6.2f | no mode request seen |\n", baud, pacing.name, figures->readingsPerSecond);
  } else {
    std::printf("| %6d | %-27s | %6.2f | %6.1f ms | %6.1f ms | %2zu |\n", baud, pacing.name, figures->readingsPerSecond,
                *figures->medianClickMs, figures->maxClickMs, figures->clicks);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("VELDAR_NO_PORT_SCAN", "1");
  QApplication app(argc, argv);
  std::printf("| Baud | Pacing | Readings shown/s | Click to wire, median | max | Clicks |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (int baud : {9600, 38400, 115200})
    for (const Pacing& pacing : kPacings) PrintRow(baud, pacing, Measure(baud, pacing.options));
  return 0;
}
