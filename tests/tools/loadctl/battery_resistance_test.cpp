// loadctl battery run measuring the internal resistance every N minutes, as a program against a
// simulated load in this process whose battery runs faster than the clock: each measurement of the
// series against the battery's own resistance, the charge against what the battery gave, the
// measurement left out when the end comes first, and the series in the records file.
#include "app/battery/battery_records.h"
#include "app/records/recorder_name.h"
#include "tests/tools/loadctl/loadctl_process.h"
#include "tests/tools/loadctl/simulated_load_test.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

namespace {

using loadctltest::Outcome;
using loadctltest::RunLoadctlIn;

constexpr double kBatteryOhms = 0.05;
constexpr double kSpeed = 4;  // the battery's clock against the wall clock

loadsim::SimulatedPortOptions FastBattery() {
  loadsim::SimulatedPortOptions options;
  options.source = loadsim::Source(loadsim::BatteryCell{20.0, 12.6, 10.5, kBatteryOhms});
  options.batterySpeed = kSpeed;
  // Quiet enough that five readings a level tell a few milliohms apart.
  options.noiseFraction = 0.0001;
  return options;
}

class BatteryResistance : public loadctltest::SimulatedLoadTest {
 protected:
  BatteryResistance() : SimulatedLoadTest("loadctl-dcir-", FastBattery()) {}

  QVector<veldar::BatteryRunInfo> Runs(const QString& recorder) {
    veldar::RecordsDatabase db;
    QString error;
    const QString folder = QString::fromStdString((dir_ / "BatteryRecorder").string());
    EXPECT_TRUE(db.Open(veldar::RecordsFilePath(folder, recorder), error)) << error.toStdString();
    const QVector<veldar::BatteryRunInfo> runs = veldar::ReadBatteryRuns(db.db(), error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return runs;
  }
};

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(BatteryResistance, EverySixSecondsTheSeriesMatchesTheBatteryAndTheChargeWhatItGave) {
  // At start, then at 6, 12 and 18 s; at 24 s the time limit of 25 s comes within the measurement.
  const Outcome run = RunLoadctlIn(dir_, WithLoad({"battery", "run", "--current", "4", "--end", "time:00:00:25",
                                                   "--min-voltage", "10", "--recorder", "Dcir", "--sample", "200",
                                                   "--dcir", "--dcir-every", "0.1"}));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("ended: time limit reached"), std::string::npos) << run.out;
  EXPECT_EQ(Count(run.out, "internal resistance at "), 4) << run.out;
  EXPECT_NE(run.out.find("not measured at 0.4 min: the time limit comes first"), std::string::npos) << run.out;
  EXPECT_FALSE(load_->snapshot().settings.inputOn);

  const QVector<veldar::BatteryRunInfo> runs = Runs(QStringLiteral("Dcir"));
  ASSERT_EQ(runs.size(), 1);
  const veldar::BatteryRunInfo& info = runs[0];
  ASSERT_EQ(info.resistanceSeries.size(), 4);
  qint64 previousMs = -5000;  // the first measurement is the one at start
  for (const veldar::ResistanceReading& r : info.resistanceSeries) {
    SCOPED_TRACE(r.elapsedMs);
    // The battery's resistance lies within the spread of each measurement's pairs (a millivolt of
    // the readings' resolution aside) and near their average.
    EXPECT_LE(r.estimate.lowOhms - 0.0015, kBatteryOhms);
    EXPECT_GE(r.estimate.highOhms + 0.0015, kBatteryOhms);
    EXPECT_NEAR(r.estimate.ohms, kBatteryOhms, 0.002);
    EXPECT_GT(r.elapsedMs, previousMs + 5000);
    EXPECT_GT(r.ampereHours, 0);
    previousMs = r.elapsedMs;
  }
  EXPECT_LT(info.resistanceSeries.back().elapsedMs, 23000);
  // The start measurement is the run's internal resistance.
  ASSERT_TRUE(info.internalResistance.has_value());
  EXPECT_EQ(*info.internalResistance, info.resistanceSeries.front().estimate.ohms);

  // Each dip drew half the current for a while: the charge follows the battery, not the setpoint.
  const double drawn = load_->snapshot().drawnAh / kSpeed;
  EXPECT_NEAR(info.totals.ampereHours, drawn, 0.02 * drawn);
  EXPECT_LT(info.totals.ampereHours, 4.0 * info.totals.elapsedMs / 3.6e6 * 0.97) << "no dip to half the current";
}

TEST_F(BatteryResistance, RefusesAnIntervalThatIsNoPlainNumberOfMinutes) {
  const struct {
    const char* every;
    const char* error;
  } cases[] = {
      {"abc", "\"abc\" is not a number of minutes"},
      {"-1", "\"-1\" is not a number of minutes"},
      {"nan", "\"nan\" is not a number of minutes"},
      {"1e6", "\"1e6\" is not a number of minutes"},
      {"0.05", "must be 0 (off) or at least 0.1 minutes"},
  };
  for (const auto& c : cases) {
    const Outcome run = RunLoadctlIn(dir_, WithLoad({"battery", "run", "--current", "4", "--end", "time:00:00:05",
                                                     "--min-voltage", "10", "--dcir-every", c.every}));
    EXPECT_EQ(run.status, 2) << c.every;
    EXPECT_NE(run.err.find(std::string("--dcir-every: the internal resistance interval ") + c.error), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find(" Ah "), std::string::npos) << "a discharge ran: " << run.out;
  }
  const Outcome cp = RunLoadctlIn(dir_, WithLoad({"battery", "run", "--current", "40", "--mode", "cp", "--end",
                                                  "time:00:00:05", "--min-voltage", "10", "--dcir-every", "1"}));
  EXPECT_EQ(cp.status, 2);
  EXPECT_NE(cp.err.find("constant current only"), std::string::npos) << cp.err;
}

}  // namespace
