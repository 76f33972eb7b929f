// Prints, for the main window polling a simulated load at 9600, 38400 and 115200 baud, once paced
// by the 150 ms poll tick and once with fast framing and fast polling: readings answers shown per
// second, the longest stall of the window's event loop while polling, and the time from a click on
// a mode button to the mode request on the wire. The waits run a real event loop, as the program
// does: QTest::qWait sleeps between its rounds and would hold every answer back by up to 10 ms.
#include "app/core/poll_options.h"
#include "app/ui/form_main.h"
#include "link/protocol/frame_codec.h"
#include "link/tavrix/tavrix_ctrl.h"
#include "tests/app/ui/window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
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
  qint64 longestStallMs = 0;  // the longest gap between two ticks of a 5 ms timer while polling
  std::optional<double> medianClickMs;  // none when no mode request was seen
  double maxClickMs = 0;
  std::size_t clicks = 0;
};

struct WireWatch {
  std::atomic<long> readingsAnswers{0};
  std::atomic<Clock::rep> lastModeRequest{0};  // written on whichever thread traces the frame
};

// Runs the event loop for `ms`, or until `done` holds (checked every millisecond); whether `done` held.
bool RunEventLoop(int ms, const std::function<bool()>& done = {}) {
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  QTimer check;
  check.setTimerType(Qt::PreciseTimer);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  deadline.start(ms);
  if (done) check.start(1);
  loop.exec();
  return done && done();
}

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
  if (!RunEventLoop(30000, [&] { return window->startupFinished() && watch.readingsAnswers > 3; })) {
    window->link().SetTraceFunction({});
    return std::nullopt;
  }

  Figures figures;
  QElapsedTimer sinceProbe;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] { figures.longestStallMs = std::max(figures.longestStallMs, sinceProbe.restart()); });
  const long before = watch.readingsAnswers;
  sinceProbe.start();
  probe.start(5);
  RunEventLoop(kReadingsWindowMs);
  probe.stop();
  figures.readingsPerSecond = (watch.readingsAnswers - before) * 1000.0 / kReadingsWindowMs;

  std::vector<double> latencies;
  for (int i = 0; i < kClicks; ++i) {
    auto* target = window->findChild<QPushButton*>(i % 2 == 0 ? QStringLiteral("sbCV") : QStringLiteral("sbCC"));
    const Clock::time_point clicked = Clock::now();
    target->click();
    if (!RunEventLoop(5000, [&] { return watch.lastModeRequest.load() > clicked.time_since_epoch().count(); })) continue;
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::duration(watch.lastModeRequest.load()) - clicked.time_since_epoch()).count());
    // Let the batch settle into readings again; the settling time varies so that the clicks fall
    // at every point of the 150 ms tick, not always at the same one.
    RunEventLoop(700 + (i * 37) % 150);
  }
  window->link().SetTraceFunction({});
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
    std::printf("| %6d | %-27s | %6.2f | %3lld ms | no mode request seen |\n", baud, pacing.name,
                figures->readingsPerSecond, static_cast<long long>(figures->longestStallMs));
  } else {
    std::printf("| %6d | %-27s | %6.2f | %3lld ms | %6.1f ms | %6.1f ms | %2zu |\n", baud, pacing.name,
                figures->readingsPerSecond, static_cast<long long>(figures->longestStallMs), *figures->medianClickMs,
                figures->maxClickMs, figures->clicks);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("VELDAR_NO_PORT_SCAN", "1");
  QApplication app(argc, argv);
  std::printf("| Baud | Pacing | Readings shown/s | Longest event-loop stall | Click to wire, median | max | Clicks |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (int baud : {9600, 38400, 115200})
    for (const Pacing& pacing : kPacings) PrintRow(baud, pacing, Measure(baud, pacing.options));
  return 0;
}
