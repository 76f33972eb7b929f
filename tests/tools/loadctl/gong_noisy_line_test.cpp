// loadctl over a noisy line. `gong run` while loadsim loses, garbles, splits and prefixes with
// stray bytes 2 % of its replies each: every lost reply is sent again, so a passing table passes
// run after run; a run that could still not be judged ends as a link error, never as a failed unit.
// A single command (identify) on a line that loses many replies sends each lost request again.
#include "tests/tools/loadctl/gong_run_rig.h"

#include <QRegularExpression>

#include <algorithm>

#include <gtest/gtest.h>

namespace veldar {
namespace {

constexpr int kRuns = 100;

class LoadctlGoNgNoisyLine : public ::testing::Test, public GoNgRunRig {
 protected:
  LoadctlGoNgNoisyLine()
      : GoNgRunRig(115200, {QStringLiteral("--faults"), QStringLiteral("drop=0.02,corrupt=0.02,split=0.02,stray=0.02")}) {}
};

TEST_F(LoadctlGoNgNoisyLine, APassingTableNeverFails) {
  // CC 1 A read as current, a step shorter than a poll cycle.
  const QString gng = table({GoNgStep{2, 1.0, false, 2, 1.05, 0.95, 0.05}});
  const LoadctlResult result = Loadctl(run(gng, {"--repeat", QString::number(kRuns)}), 280000);
  const QString out = QString::fromUtf8(result.out);
  EXPECT_FALSE(out.contains(QStringLiteral("FAIL"))) << out.toStdString();
  EXPECT_FALSE(out.contains(QStringLiteral("NOT JUDGED"))) << out.toStdString();
  const qsizetype passed = out.count(QRegularExpression(QStringLiteral("^run \\d+: PASS,"), QRegularExpression::MultilineOption));
  const qsizetype errors = out.count(QRegularExpression(QStringLiteral("^run \\d+: ERROR "), QRegularExpression::MultilineOption));
  std::printf("%lld runs passed, %lld ended in a link error\n", static_cast<long long>(passed), static_cast<long long>(errors));
  // A link error is rare; one whose link stayed down ends the command early.
  EXPECT_GE(passed, kRuns - 5) << out.toStdString();
  EXPECT_LE(errors, 2);
  EXPECT_EQ(result.exitCode, errors == 0 ? 0 : 3) << out.toStdString();
  const QVector<GoNgRecord> records = recorded("GoNG");
  EXPECT_EQ(records.size(), passed + errors);
  for (const GoNgRecord& record : records) EXPECT_TRUE(record.linkError || record.pass == QStringLiteral("Pass"));
}

// loadsim's dice with this seed lose the replies to the first request and to one more.
class LoadctlLossyLine : public ::testing::Test, public GoNgRunRig {
 protected:
  LoadctlLossyLine()
      : GoNgRunRig(9600, {QStringLiteral("--faults"), QStringLiteral("drop=0.3"), QStringLiteral("--seed"), QStringLiteral("2")}) {}
};

TEST_F(LoadctlLossyLine, IdentifySendsALostRequestAgain) {
  QProcess loadctl;
  loadctl.start(QStringLiteral(LOADCTL_PATH),
                {QStringLiteral("--data-dir"), dir_.path(), QStringLiteral("--port"), QStringLiteral("COM1"),
                 QStringLiteral("--trace"), QStringLiteral("identify")});
  ASSERT_TRUE(loadctl.waitForFinished(60000));
  const QByteArray out = loadctl.readAllStandardOutput(), trace = loadctl.readAllStandardError();
  EXPECT_EQ(loadctl.exitCode(), 0) << trace.toStdString();
  EXPECT_TRUE(out.contains("model: VL150")) << out.toStdString();
  const QList<QByteArray> lines = trace.split('\n');
  const auto count = [&](const char* start) {
    return std::count_if(lines.begin(), lines.end(), [&](const QByteArray& line) { return line.startsWith(start); });
  };
  EXPECT_EQ(count("< "), 2);  // bar code and model
  EXPECT_GT(count("> "), 2) << trace.toStdString();
}

}  // namespace
}  // namespace veldar
