/*
 * Sets up and runs a whole soak. It writes the workload files, starts four loadsim processes with
 * recurring faults, and runs three loadctl command loops against them while GO/NG runs go on in
 * this process. Process figures are sampled every five seconds. The order at the end matters: the
 * command loops stop first so that their procedures can leave the loads safe, then the simulators
 * stop and write their reports. Those reports are then read for each load's end state, the faults
 * injected and the battery charge. Each failed check becomes one problem line, and their count is
 * the result.
 */
#include "tools/soak/soak_run.h"

#include "app/gong/gong_table_file.h"
#include "app/sequencers/parameter_file.h"
#include "tools/loadctl/options.h"
#include "tools/loadctl/stop_signals.h"
#include "tools/soak/command_loop.h"
#include "tools/soak/gong_soak.h"
#include "tools/soak/process_figures.h"
#include "tools/soak/sim_report.h"
#include "tools/soak/soak_summary.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace soak {
namespace {

// These set how often process figures are sampled and the command loops' Check() runs, and the
// tick whose lateness measures event-loop stalls.
constexpr int kSampleMs = 5000;
constexpr int kStallTickMs = 100;
constexpr int kStopWaitMs = 30000;
// These are the discharge current and the largest gap allowed between counted and answered charge,
// as a fraction of all charge drawn.
constexpr double kBatteryAmps = 5;
constexpr double kAhTolerance = 0.02;

// One loadsim process: its loads, its report.
struct Simulator {
  QString name;
  QStringList loads;  // COMn[:MODEL]
  QStringList more;   // further options
  std::unique_ptr<QProcess> process;
  QString report;
};

// The simulators get a process group of their own, so that Ctrl-C at the terminal leaves them to
// the soak, which stops them after the procedures (which have to leave them safe); a soak killed
// outright ends them too.
void OwnProcessGroup(QProcess& process) {
  // The modifier runs in the child after fork and before exec, so both calls act on loadsim, not
  // on the soak.
  process.setChildProcessModifier([] {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  });
}

bool StartSimulator(Simulator& sim, const QString& binDir, const QString& workDir, const QString& faults, int seed,
                    QString& error) {
  sim.report = QDir(workDir).filePath(QStringLiteral("sim-%1.txt").arg(sim.name));
  QStringList args{QStringLiteral("--data-dir"), workDir, QStringLiteral("--faults"), faults,
                   QStringLiteral("--seed"), QString::number(seed), QStringLiteral("--report"), sim.report};
  for (const QString& load : sim.loads) args << QStringLiteral("--load") << load;
  sim.process = std::make_unique<QProcess>();
  OwnProcessGroup(*sim.process);
  sim.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  sim.process->start(QDir(binDir).filePath(QStringLiteral("loadsim")), args + sim.more);
  // It prints one line per load once the load is published.
  QByteArray lines;
  QDeadlineTimer deadline(30000);
  // Waits in reads of up to a second, 30 s in all, until one line per load has arrived. A second
  // without output, or loadsim ending, stops the wait early. Example: the link simulator has three
  // loads, so it needs three lines.
  while (lines.count('\n') < sim.loads.size() && !deadline.hasExpired() && sim.process->waitForReadyRead(1000))
    lines += sim.process->readAllStandardOutput();
  if (lines.count('\n') < sim.loads.size()) {
    error = QStringLiteral("loadsim %1 did not start: %2").arg(sim.name, QString::fromLocal8Bit(lines));
    return false;
  }
  return true;
}

void StopSimulator(Simulator& sim, QStringList& problems) {
  // A simulator that is no longer running is counted as a problem and is not signalled.
  if (!sim.process || sim.process->state() != QProcess::Running) {
    problems << QStringLiteral("loadsim %1 ended before the soak did").arg(sim.name);
    return;
  }
  ::kill(pid_t(sim.process->processId()), SIGTERM);
  // SIGTERM gives loadsim 10 s to end by itself. After that it is killed and the overrun is
  // counted.
  if (!sim.process->waitForFinished(10000)) {
    problems << QStringLiteral("loadsim %1 did not end on SIGTERM").arg(sim.name);
    sim.process->kill();
    sim.process->waitForFinished(5000);
  } else if (sim.process->exitStatus() != QProcess::NormalExit || sim.process->exitCode() != 0) {
    problems << QStringLiteral("loadsim %1 ended with status %2").arg(sim.name).arg(sim.process->exitCode());
  }
}

// The workload's files: the model table, a GO/NG table and a list program.
QVector<veldar::GoNgStep> WriteFiles(const SoakSettings& settings, QString& gngPath, QString& parPath, QString& error) {
  const QDir work(settings.workDir);
  // QFile::copy does not overwrite an existing file, so a copy left by an earlier soak in the same
  // folder is removed first.
  QFile::remove(work.filePath(QStringLiteral("LoadType.dat")));
  if (!QFile::copy(QDir(settings.binDir).filePath(QStringLiteral("LoadType.dat")), work.filePath(QStringLiteral("LoadType.dat")))) {
    error = QStringLiteral("cannot copy LoadType.dat from ") + settings.binDir;
    // An empty step list is how RunSoak learns that writing failed, and `error` says why.
    return {};
  }
  // CC 1 A and CC 2 A, each read as current within 5 %: a table a healthy load always passes.
  const QVector<veldar::GoNgStep> steps{{2, 1.0, false, 2, 1.05, 0.95, 0.3}, {2, 2.0, false, 2, 2.1, 1.9, 0.3}};
  gngPath = work.filePath(QStringLiteral("soak.gng"));
  if (!veldar::WriteGoNgTableFile(gngPath, steps, error)) return {};
  veldar::ParameterFileContents par;
  par.lists[0] = {{0.5, 1}, {1.5, 1}, {1, 1}, {2, 1}};
  parPath = work.filePath(QStringLiteral("soak.Par"));
  if (!veldar::SaveParamFile(parPath, par, error)) return {};
  return steps;
}

// The charge loadctl's discharge counted: the Ah of its last progress line.
std::optional<double> CountedAh(const QByteArray& output) {
  // Every progress line matches, and the loop keeps the last one. The result is therefore the
  // final count, or nothing when no line was printed.
  static const QRegularExpression progress(QStringLiteral("([0-9.]+) Ah "));
  std::optional<double> ah;
  for (auto match = progress.globalMatch(QString::fromLocal8Bit(output)); match.hasNext();)
    ah = match.next().captured(1).toDouble();
  return ah;
}

// The process figures kept for one watched process.
struct Watched {
  QString name;
  std::function<qint64()> pid;
  FigureSeries series;
};

}  // namespace

QString FaultsFor(double seconds) {
  // Example: a 60-minute run (3600 s) gives a period of 300 s, so silence=10s@60s/300s and
  // vanish=5s@180s/300s. A 30 s run is clamped up to a 60 s period.
  const double period = std::clamp(seconds, 60.0, 300.0);
  return QStringLiteral("drop=0.02,corrupt=0.02,split=0.02,stray=0.02,silence=10s@%1s/%2s,vanish=5s@%3s/%2s")
      .arg(period / 5)
      .arg(period)
      .arg(period * 3 / 5);
}

int RunSoak(const SoakSettings& settings, std::FILE* out) {
  const double seconds = settings.minutes * 60;
  // A process settles in its first half minute at least (its port opened, its records store made).
  const double warmUp = std::clamp(seconds / 4, 30.0, 600.0);
  QStringList problems;
  QString gngPath, parPath, error;
  const QVector<veldar::GoNgStep> steps = WriteFiles(settings, gngPath, parPath, error);
  if (steps.isEmpty()) {
    std::fprintf(stderr, "soak: %s\n", qPrintable(error));
    return 1;
  }
  const QString faults = FaultsFor(seconds);
  const QString loadctl = QDir(settings.binDir).filePath(QStringLiteral("loadctl"));
  const QStringList data{QStringLiteral("--data-dir"), settings.workDir};

  Simulator sims[] = {{QStringLiteral("gong"), {QStringLiteral("COM11:VL150")}, {}, nullptr, {}},
                      {QStringLiteral("battery"),
                       {QStringLiteral("COM12:VL150")},
                       {QStringLiteral("--source"), QStringLiteral("battery:10Ah,12.6V-10.5V,0.05ohm")},
                       nullptr,
                       {}},
                      {QStringLiteral("sequences"), {QStringLiteral("COM13:VL150")}, {}, nullptr, {}},
                      {QStringLiteral("link"),
                       {QStringLiteral("COM21:VL150"), QStringLiteral("COM22:VL150"), QStringLiteral("COM23:VL150")},
                       {},
                       nullptr,
                       {}}};
  // Seeds run 1 to 4, one per simulator in the order listed. If any simulator fails to start, the
  // soak ends before any command runs.
  int seed = 1;
  for (Simulator& sim : sims) {
    if (!StartSimulator(sim, settings.binDir, settings.workDir, faults, seed++, error)) {
      std::fprintf(stderr, "soak: %s\n", qPrintable(error));
      return 1;
    }
  }

  // The battery discharges at 10 ms sampling with the load's own protection; a fault window that
  // loses the link ends the discharge, which is then continued as an operator would (--resume).
  const QStringList discharge =
      data + QStringList{QStringLiteral("--port"), QStringLiteral("COM12"), QStringLiteral("battery"), QStringLiteral("run"),
                         QStringLiteral("--current"), QString::number(kBatteryAmps), QStringLiteral("--end"),
                         QStringLiteral("voltage:10.8"), QStringLiteral("--recorder"), QStringLiteral("Soak"),
                         QStringLiteral("--sample"), QStringLiteral("10")};
  // There are two steps: the discharge, then the same command with --resume to carry on after a
  // cut-short discharge.
  CommandLoop battery(QStringLiteral("battery"), loadctl, {{discharge}, {discharge + QStringList{QStringLiteral("--resume")}}},
                      CommandLoop::Repeat::UntilSuccess, 60000, QDir(settings.workDir).filePath(QStringLiteral("battery.log")));
  // Sweeps and lists with the default timeout: a fault window ends the one in progress, and the
  // read after each must find the load safe.
  const QStringList com13 = data + QStringList{QStringLiteral("--port"), QStringLiteral("COM13")};
  const CommandLoop::Step read{com13 + QStringList{QStringLiteral("read")}, true};
  CommandLoop sequences(QStringLiteral("sweep/list"), loadctl,
                        {{com13 + QStringList{QStringLiteral("sweep"), QStringLiteral("--mode"), QStringLiteral("cc"),
                                              QStringLiteral("--start"), QStringLiteral("0"), QStringLiteral("--stop"),
                                              QStringLiteral("2"), QStringLiteral("--step"), QStringLiteral("0.5"),
                                              QStringLiteral("--delay"), QStringLiteral("2")}},
                         read,
                         {com13 + QStringList{QStringLiteral("list"), parPath, QStringLiteral("--mode"), QStringLiteral("cc"),
                                              QStringLiteral("--repeat"), QStringLiteral("2")}},
                         read},
                        CommandLoop::Repeat::Always, 60000, QDir(settings.workDir).filePath(QStringLiteral("sequences.log")));
  // Three loads as one, read once per poll.
  CommandLoop link(QStringLiteral("3-load link"), loadctl,
                   {{data + QStringList{QStringLiteral("--ports"), QStringLiteral("COM21,COM22,COM23"), QStringLiteral("--timeout"),
                                        QStringLiteral("15"), QStringLiteral("monitor"), QStringLiteral("--interval"),
                                        QStringLiteral("250"), QStringLiteral("--csv")}}},
                   CommandLoop::Repeat::Always, 60000, QDir(settings.workDir).filePath(QStringLiteral("link.log")));
  CommandLoop* loops[] = {&battery, &sequences, &link};

  Watched watched[] = {{QStringLiteral("soak (GO/NG host)"), [] { return QCoreApplication::applicationPid(); }, FigureSeries(warmUp)},
                       {QStringLiteral("loadctl battery run"), [&] { return battery.pid(); }, FigureSeries(warmUp)},
                       {QStringLiteral("loadctl 3-load monitor"), [&] { return link.pid(); }, FigureSeries(warmUp)}};
  // A command started anew has figures of its own.
  battery.onStart = [&] { watched[1].series.Clear(); };
  // Clearing also resets the series' time origin, so a restarted command gets a full warm-up
  // before its figures are judged.
  link.onStart = [&] { watched[2].series.Clear(); };

  QElapsedTimer clock;
  clock.start();
  // Each sample adds figures for every watched process with a positive pid that /proc can still
  // read, timed from the soak's start. It also lets each command loop run its Check().
  const auto sample = [&] {
    for (Watched& w : watched)
      if (const qint64 pid = w.pid(); pid > 0)
        if (const auto figures = ReadProcessFigures(pid)) w.series.Add(clock.elapsed() / 1000.0, *figures);
    for (CommandLoop* loop : loops) loop->Check();
  };
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, sample);
  sampler.start(kSampleMs);
  qint64 longestStallMs = 0;
  QElapsedTimer sinceTick;
  sinceTick.start();
  QTimer stallTimer;
  QObject::connect(&stallTimer, &QTimer::timeout, [&] {
    // restart() returns the time since the last tick, and anything past the 100 ms period is how
    // long the event loop was held up. Example: a tick after 350 ms records a 250 ms stall.
    longestStallMs = std::max(longestStallMs, sinceTick.restart() - kStallTickMs);
  });
  stallTimer.start(kStallTickMs);

  for (CommandLoop* loop : loops) loop->Start();
  sample();
  loadctl::Options gongLoad;
  gongLoad.dataDir = settings.workDir.toStdString();
  gongLoad.ports = {11};
  GoNgSoak gong(gongLoad, steps, QFileInfo(gngPath).fileName());
  // This blocks until the time is up or SIGINT asks to stop. The same test ends the wait below.
  gong.Run([&] { return !loadctl::StopRequested() && clock.elapsed() < qint64(seconds * 1000); });
  // A GO/NG host that gave up early leaves the others running out their time.
  while (!loadctl::StopRequested() && clock.elapsed() < qint64(seconds * 1000)) {
    // Keeps the timers and command loops served while the rest of the time runs out.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  // A last sample, so that every series ends at the soak's end.
  sample();
  const double ranSeconds = clock.elapsed() / 1000.0;
  stallTimer.stop();
  sampler.stop();

  // The command loops stop before the simulators so that their procedures can still leave the
  // loads safe.
  for (CommandLoop* loop : loops) loop->Stop(kStopWaitMs);
  // Stopping the simulators makes them end and write the reports read below. CheckRecords then
  // compares the GO/NG records with the runs reported.
  for (Simulator& sim : sims) StopSimulator(sim, problems);
  gong.CheckRecords();

  // The loads' own account.
  SoakResults results;
  QMap<int, SimulatedLoadEnd> ends;
  for (const Simulator& sim : sims) {
    const auto report = ReadSimReport(sim.report, error);
    if (!report) {
      problems << error;
      continue;
    }
    for (auto end = report->cbegin(); end != report->cend(); ++end) {
      // The COM numbers differ across the simulators, so merging their maps loses nothing. Fault
      // counts are summed over all loads.
      ends[end.key()] = *end;
      for (auto f = end->faults.cbegin(); f != end->faults.cend(); ++f) results.injected[f.key()] += *f;
      // Every load must end with both its input and its short off.
      if (end->inputOn || end->shortOn)
        problems << QStringLiteral("COM%1 was left with its input %2 and short %3 at the end")
                        .arg(end.key())
                        .arg(QLatin1String(end->inputOn ? "on" : "off"), QLatin1String(end->shortOn ? "on" : "off"));
    }
  }
  // What the discharge counted against what the simulated battery gave while it answered (in a
  // silence or vanish window no reading can come).
  results.countedAh = CountedAh(battery.lastOutput());
  // Without a COM12 entry this is a default end with nothing drawn, which makes ahError 1.
  results.battery = ends.value(12);
  const double answeredAh = results.battery.drawnAh - results.battery.unansweredAh;
  // Example: 8.0 Ah drawn, 0.2 Ah of it unanswered, and 7.75 Ah counted give |7.75 − 7.8| / 8.0 =
  // 0.6 %, within the 2 % allowed. No count, or nothing drawn, gives 1, that is 100 %.
  results.ahError = results.countedAh && results.battery.drawnAh > 0
                        ? std::abs(*results.countedAh - answeredAh) / results.battery.drawnAh
                        : 1;
  if (!results.countedAh) problems << QStringLiteral("the discharge printed no charge");
  else if (results.ahError > kAhTolerance)
    problems << QStringLiteral("the discharge counted %1 Ah, the simulated battery gave %2 Ah while answering")
                    .arg(*results.countedAh)
                    .arg(answeredAh);
  for (const Watched& w : watched) {
    problems += CheckFigures(w.name, w.series);
    // The results keep pointers to the series, the GO/NG host and the loops. These live only until
    // RunSoak returns, so PrintSummary has to run here.
    results.figures.append({w.name, &w.series});
  }
  problems += gong.problems();
  for (CommandLoop* loop : loops) {
    problems += loop->problems();
    results.loops.append(loop);
  }

  results.plannedMinutes = settings.minutes;
  results.ranSeconds = ranSeconds;
  results.warmUpSeconds = warmUp;
  results.faults = faults;
  results.gong = &gong;
  results.longestStallMs = longestStallMs;
  results.problems = problems;
  PrintSummary(results, out);
  // Each problem line is one failed check, and main turns any nonzero count into exit status 1.
  return int(problems.size());
}

}  // namespace soak
