// killsweep: kills each of the program's writers at random moments spread over its write and checks
// what the next start finds: the old or the new contents byte for byte (records: a whole file with
// every run committed before the kill), and no temporary file left behind.
//
//   killsweep [--kills N] [--only NAME] [--folder DIR]
//
// Prints per writer the kills, how many landed inside the write, and how many left the old, the new
// and a damaged state; exits 1 when anything was damaged. A writer that cannot run here (the
// outbox upload without PostgreSQL's programs) says so and is skipped.
#include "app/core/interrupted_saves.h"
#include "app/sequencers/parameter_file.h"
#include "tools/killsweep/child_process.h"
#include "tools/killsweep/writers.h"

#include "link/serial/port_map.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono;
using killsweep::Outcome;

const killsweep::Writer* FindWriter(const std::vector<killsweep::Writer>& writers, const QString& name) {
  for (const killsweep::Writer& writer : writers)
    if (writer.name == name) return &writer;
  return nullptr;
}

void Say(const QByteArray& text) { (void)!::write(STDOUT_FILENO, text.constData(), static_cast<size_t>(text.size())); }

// The child's side of a write: 'R' when ready to write, 'D' when the write returned.
int RunWrite(const killsweep::Writer& writer, const QString& folder, int generation) {
  QString error;
  if (!writer.write(folder, generation, [] { Say("R"); }, error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  Say("D");
  return 0;
}

// The next start: the program's start-up tidying (as veldar's main does it), then the judgement, as "old|new|damaged ROWS reason".
int RunStart(const killsweep::Writer& writer, const QString& folder, int oldGeneration, int newGeneration, qint64 oldRows) {
  loadlink::PortMap(QFile::encodeName(folder).toStdString()).RemoveStrayFiles();
  veldar::RemoveInterruptedSaves(folder, {QStringLiteral("Config.dat"), QString::fromLatin1(veldar::kAllParamFileName)});
  killsweep::Finding finding = writer.check(folder, oldGeneration, newGeneration, oldRows);
  const QStringList stray = killsweep::StrayFiles(folder, writer.files);
  if (finding.outcome != Outcome::Damaged && !stray.isEmpty()) {
    finding.outcome = Outcome::Damaged;
    finding.reason = QStringLiteral("left behind: ") + stray.join(QStringLiteral(", "));
  }
  const char* word = finding.outcome == Outcome::Old ? "old" : finding.outcome == Outcome::New ? "new" : "damaged";
  Say(QStringLiteral("%1 %2 %3\n").arg(QLatin1String(word)).arg(finding.rows).arg(finding.reason).toUtf8());
  return 0;
}

struct Tally {
  int kills = 0, inside = 0, old = 0, fresh = 0, damaged = 0;
  double writeMs = 0;
};

struct StartResult {
  Outcome outcome = Outcome::Damaged;
  qint64 rows = 0;
  std::string reason;
};

StartResult Start(const killsweep::Writer& writer, const QString& folder, int oldGeneration, int newGeneration, qint64 oldRows) {
  killsweep::ChildProcess child({"--start", writer.name.toStdString(), folder.toStdString(), std::to_string(oldGeneration),
                                 std::to_string(newGeneration), std::to_string(oldRows)});
  std::istringstream line(child.readRest());
  child.wait();
  std::string word;
  StartResult result;
  line >> word >> result.rows;
  std::getline(line, result.reason);
  result.outcome = word == "old" ? Outcome::Old : word == "new" ? Outcome::New : Outcome::Damaged;
  if (word.empty()) result.reason = "the next start gave no answer";
  return result;
}

// One write, killed after `delay` unless `delay` is empty; how long the write took when it finished.
std::optional<duration<double, std::milli>> Write(const killsweep::Writer& writer, const QString& folder, int generation,
                                                  std::optional<duration<double, std::micro>> delay, bool& inside) {
  killsweep::ChildProcess child({"--write", writer.name.toStdString(), folder.toStdString(), std::to_string(generation)});
  inside = false;
  if (child.readByte(seconds(60)) != 'R') return std::nullopt;
  const auto ready = steady_clock::now();
  if (delay) {
    std::this_thread::sleep_until(ready + *delay);
    child.kill();
    inside = child.readByte(milliseconds(0)) != 'D';
    child.wait();
    return std::nullopt;
  }
  if (child.readByte(seconds(60)) != 'D') return std::nullopt;
  const auto done = steady_clock::now();
  child.wait();
  return done - ready;
}

Tally Sweep(const killsweep::Writer& writer, const QString& folder, int kills, std::mt19937& random) {
  Tally tally;
  QString error;
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  if (!writer.prepare(folder, error)) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(writer.name), qPrintable(error));
    tally.damaged = 1;
    return tally;
  }
  int onDisk = 0, generation = 0;
  qint64 rows = 0;
  // Unkilled writes measure the write's length.
  duration<double, std::milli> longest{0};
  for (int i = 0; i < 3; ++i) {
    bool inside = false;
    const auto took = Write(writer, folder, ++generation, std::nullopt, inside);
    const StartResult after = Start(writer, folder, onDisk, generation, rows);
    if (!took || after.outcome != Outcome::New) {
      std::fprintf(stderr, "%s: an unkilled write failed:%s\n", qPrintable(writer.name), after.reason.c_str());
      tally.damaged = 1;
      return tally;
    }
    longest = std::max(longest, *took);
    onDisk = generation;
    rows = after.rows;
  }
  tally.writeMs = longest.count();
  // Kills spread over the whole write and a little beyond it.
  std::uniform_real_distribution<double> delays(0, longest.count() * 1200);
  for (int k = 0; k < kills; ++k) {
    bool inside = false;
    Write(writer, folder, ++generation, duration<double, std::micro>(delays(random)), inside);
    const StartResult after = Start(writer, folder, onDisk, generation, rows);
    ++tally.kills;
    tally.inside += inside;
    switch (after.outcome) {
      // An old state may still have rows of its own: an upload started again after the kill.
      case Outcome::Old: ++tally.old; rows = after.rows; break;
      case Outcome::New: ++tally.fresh; onDisk = generation; rows = after.rows; break;
      case Outcome::Damaged:
        ++tally.damaged;
        std::fprintf(stderr, "%s, kill %d: damaged:%s\n", qPrintable(writer.name), k + 1, after.reason.c_str());
        // Carry on from what is there now.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        writer.prepare(folder, error);
        onDisk = 0;
        rows = 0;
        break;
    }
  }
  return tally;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = app.arguments();
  const std::vector<killsweep::Writer> writers = killsweep::AllWriters();
  if (arguments.size() >= 5 && (arguments[1] == "--write" || arguments[1] == "--start")) {
    const killsweep::Writer* writer = FindWriter(writers, arguments[2]);
    if (writer == nullptr) return 2;
    if (arguments[1] == "--write") return RunWrite(*writer, arguments[3], arguments[4].toInt());
    if (arguments.size() < 7) return 2;
    return RunStart(*writer, arguments[3], arguments[4].toInt(), arguments[5].toInt(), arguments[6].toLongLong());
  }
  int kills = 300;
  QString only, base;
  for (int i = 1; i + 1 < arguments.size(); i += 2) {
    if (arguments[i] == "--kills") kills = arguments[i + 1].toInt();
    else if (arguments[i] == "--only") only = arguments[i + 1];
    else if (arguments[i] == "--folder") base = arguments[i + 1];
    else {
      std::fprintf(stderr, "usage: killsweep [--kills N] [--only WRITER] [--folder DIR]\n");
      return 2;
    }
  }
  QTemporaryDir scratch;
  if (base.isEmpty()) base = scratch.path();
  std::mt19937 random(std::random_device{}());
  std::printf("%-20s %6s %7s %6s %6s %8s %9s\n", "writer", "kills", "inside", "old", "new", "damaged", "write ms");
  bool damaged = false;
  int index = 0;
  for (const killsweep::Writer& writer : writers) {
    if (!only.isEmpty() && writer.name != only) continue;
    if (writer.unavailable) {
      if (const QString why = writer.unavailable(); !why.isEmpty()) {
        std::printf("%-20s skipped: %s\n", qPrintable(writer.name), qPrintable(why));
        std::fflush(stdout);
        continue;
      }
    }
    const Tally tally = Sweep(writer, QDir(base).filePath(QString::number(index++)), kills, random);
    std::printf("%-20s %6d %7d %6d %6d %8d %9.1f\n", qPrintable(writer.name), tally.kills, tally.inside, tally.old,
                tally.fresh, tally.damaged, tally.writeMs);
    std::fflush(stdout);
    damaged = damaged || tally.damaged > 0;
  }
  return damaged ? 1 : 0;
}
