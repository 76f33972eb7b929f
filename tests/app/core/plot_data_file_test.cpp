// The plot data file through in-memory devices and real files: what is written, the three read
// forms, the decimal separator rules, appending on load and the two error messages.
#include "app/core/plot_data_file.h"
#include "tests/app/core/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QLocale>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include <sys/stat.h>

namespace veldar {
namespace {

using testsupport::TempDataDir;

// Three empty channels titled as on a voltage chart.
std::vector<PlotChannel> voltageChartChannels() {
  return {{QStringLiteral("Voltage"), {}}, {QStringLiteral("Resistance"), {}}, {QStringLiteral("Power"), {}}};
}

// Returns the bytes WritePlotData put in an in-memory buffer and fails the test if the write
// reports an error.
QByteArray written(std::span<const PlotChannel> channels, QChar separator = QLatin1Char('.')) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QString error;
  EXPECT_TRUE(WritePlotData(buffer, channels, separator, error)) << error.toStdString();
  return buffer.data();
}

// Reads through a read-only buffer; points are appended to the given channels, not replacing them.
bool read(const QByteArray& bytes, std::span<PlotChannel> channels, QString& error, QChar separator = QLatin1Char('.')) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return ReadPlotData(buffer, channels, separator, error);
}

// Checks the count first, then each x and y within EXPECT_DOUBLE_EQ's four-ULP tolerance.
void expectPoints(const PlotChannel& channel, const std::vector<PlotPoint>& expected) {
  ASSERT_EQ(channel.points.size(), expected.size()) << channel.title.toStdString();
  std::size_t i = 0;
  for (const PlotPoint& point : expected) {
    EXPECT_DOUBLE_EQ(channel.points[i].x, point.x) << channel.title.toStdString() << " point " << i;
    EXPECT_DOUBLE_EQ(channel.points[i].y, point.y) << channel.title.toStdString() << " point " << i;
    ++i;
  }
}

// Each channel gives a title(X) and title(Y) column. Rows continue while any channel has points,
// with empty cells for shorter channels. Lines end in CRLF, and 1e-7 is written as 1e-07.
TEST(PlotDataFile, RaggedChannelsGiveEmptyCellsAfterTheShorterOnes) {
  std::vector<PlotChannel> channels = voltageChartChannels();
  channels[0].points = {{0.15, 12.5}, {0.3, 12.25}, {0.45, 1e-7}};
  channels[1].points = {{0.15, 4}, {0.3, 1234567.125}};
  channels[2].points = {{0.15, 31.25}, {0.3, 30}};

  EXPECT_EQ(written(channels),
            QByteArray("Voltage(X)\tVoltage(Y)\tResistance(X)\tResistance(Y)\tPower(X)\tPower(Y)\r\n"
                       "0.15\t12.5\t0.15\t4\t0.15\t31.25\r\n"
                       "0.3\t12.25\t0.3\t1234567.125\t0.3\t30\r\n"
                       "0.45\t1e-07\t\t\t\t\r\n"));
}

TEST(PlotDataFile, RoundTripKeepsEveryPointIncludingNullAndEmpty) {
  std::vector<PlotChannel> channels = voltageChartChannels();
  // The null and empty values are special y values, written as the words Null and Empty.
  channels[0].points = {{0, 1.0 / 3.0}, {1, NullPlotValue()}, {2, 149.999}};
  channels[1].points = {{0.5, EmptyPlotValue()}};
  channels[2].points = {{0.25, 1e300}, {0.75, -2.5}};

  const QByteArray bytes = written(channels, QLatin1Char(','));
  // The row for x=1: channel 0's second point, two empty cells for the one-point channel 1, then
  // channel 2's second point with comma decimals.
  EXPECT_TRUE(bytes.contains("\r\n1\tNull\t\t\t0,75\t-2,5\r\n"));
  EXPECT_TRUE(bytes.contains("0,5\tEmpty\t"));
  std::vector<PlotChannel> back = voltageChartChannels();
  QString error;
  ASSERT_TRUE(read(bytes, back, error, QLatin1Char(','))) << error.toStdString();

  for (std::size_t c = 0; c < channels.size(); ++c) {
    ASSERT_EQ(back[c].points.size(), channels[c].points.size());
    for (std::size_t i = 0; i < channels[c].points.size(); ++i) {
      EXPECT_DOUBLE_EQ(back[c].points[i].x, channels[c].points[i].x);
      const double y = channels[c].points[i].y;
      // Special values are compared by kind; those that are NaN skip the numeric check below.
      EXPECT_EQ(KindOfPlotValue(back[c].points[i].y), KindOfPlotValue(y));
      if (!std::isnan(y)) {
        // The relative tolerance allows text rounding and scales with the value, e.g. to about
        // 1e286 for 1e300.
        EXPECT_NEAR(back[c].points[i].y, y, std::abs(y) * 1e-14);
      }
    }
  }
}

TEST(PlotDataFile, LoadingAppendsToWhatTheChannelsHold) {
  std::vector<PlotChannel> channels = voltageChartChannels();
  channels[0].points = {{1, 10}, {2, 20}, {3, 30}};
  channels[1].points = {{1, 5}, {2, 6}};
  const QByteArray bytes = written(channels);

  QString error;
  // Reading the same bytes twice onto channels that already hold them gives 3+3+3=9 and 2+2+2=6
  // points; channel 2 has none in the file.
  ASSERT_TRUE(read(bytes, channels, error)) << error.toStdString();
  ASSERT_TRUE(read(bytes, channels, error)) << error.toStdString();
  EXPECT_EQ(channels[0].points.size(), 9u);
  EXPECT_EQ(channels[1].points.size(), 6u);
  EXPECT_TRUE(channels[2].points.empty());
  EXPECT_DOUBLE_EQ(channels[0].points[8].y, 30);
}

TEST(PlotDataFile, SeparatorOutsideAsciiIsWrittenInUtf8AndReadBack) {
  // U+066B is outside ASCII, so the separator must be written and read back as UTF-8.
  const QChar arabic(0x066B);
  std::vector<PlotChannel> channels{{QStringLiteral("A"), {{0.5, -1.25}, {2, 1e-07}}}};
  const QByteArray bytes = written(channels, arabic);
  const QString line = QStringLiteral("0") + arabic + QStringLiteral("5\t-1") + arabic + QStringLiteral("25\r\n");
  EXPECT_TRUE(bytes.contains(line.toUtf8()));
  std::vector<PlotChannel> back{{QStringLiteral("A"), {}}};
  QString error;
  ASSERT_TRUE(read(bytes, back, error, arabic)) << error.toStdString();
  expectPoints(back[0], channels[0].points);
}

// Every cell is read as the C locale reads it, to the last bit, whichever way the reader takes.
TEST(PlotDataFile, CellsAreReadAsTheCLocaleReadsThem) {
  QStringList cells{QStringLiteral(".5"), QStringLiteral("5."), QStringLiteral("-.5"), QStringLiteral("5.e3"),
                    QStringLiteral("0005"), QStringLiteral("-0"), QStringLiteral("1e0005"), QStringLiteral("+1"),
                    QStringLiteral("1e"), QStringLiteral("1e+"), QStringLiteral("."), QStringLiteral("-"),
                    QStringLiteral("1.5e-400"), QStringLiteral("1e400"), QStringLiteral("1e-320"), QStringLiteral("e5"),
                    QStringLiteral("inf"), QStringLiteral("nan"), QStringLiteral("infinity"), QStringLiteral("0x10"),
                    QStringLiteral("1e1.5"), QStringLiteral("-0.0e-0"), QStringLiteral("1.7976931348623157e308"),
                    QStringLiteral("4.9e-324"), QStringLiteral("2.2250738585072011e-308"), QStringLiteral("0.1000000000000000055511151231257827"),
                    QString(70, QLatin1Char('7')), QStringLiteral("12\u0663"), QStringLiteral("\u2212" "1")};
  // The fixed seed gives the same cells on every run.
  std::mt19937_64 random(27);
  while (cells.size() < 3000) {
    // Random bit patterns reach every exponent range; non-finite values are skipped because the
    // reader rejects them.
    const double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    // Each value is written at full precision and again in exponent form with 0 to 19 digits.
    cells << QString::number(value, 'g', 17) << QString::number(value, 'e', int(random() % 20));
  }
  QLocale c = QLocale::c();
  // The C locale with group separators rejected is the reference parse for every cell.
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  for (const QString& cell : cells) {
    bool ok = false;
    const double expected = c.toDouble(cell, &ok);
    std::vector<PlotChannel> channels{{QStringLiteral("A"), {}}};
    QString error;
    const QByteArray file = (QStringLiteral("A(X)\tA(Y)\r\n1\t") + cell + QStringLiteral("\r\n")).toUtf8();
    const bool accepted = read(file, channels, error);
    // A cell is accepted exactly when the reference parses it to a finite value.
    ASSERT_EQ(accepted, ok && std::isfinite(expected)) << cell.toStdString();
    if (accepted) {
      // Comparing bits separates -0 from 0 and catches a last-bit rounding difference.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(channels[0].points[0].y), std::bit_cast<std::uint64_t>(expected)) << cell.toStdString();
    }
  }
}

// Each case: the file, the system's decimal separator, and the points expected in two channels.
struct ReadCase {
  const char* name;
  const char* file;
  char separator;
  std::vector<PlotPoint> first;
  std::vector<PlotPoint> second;
};

class PlotDataFileForms : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PlotDataFileForms, ReadsThePoints) {
  const ReadCase& c = GetParam();
  std::vector<PlotChannel> channels{{QStringLiteral("A"), {}}, {QStringLiteral("B"), {}}};
  QString error;
  ASSERT_TRUE(read(QByteArray(c.file), channels, error, QLatin1Char(c.separator))) << error.toStdString();
  expectPoints(channels[0], c.first);
  expectPoints(channels[1], c.second);
}

// The forms shown: a comma decimal read on a point system and the reverse; comma-separated cells
// when the header uses commas, a short line filling only A; an empty x skipping only its pair;
// extra cells ignored whatever the header says; a shared first x column under a (x) header; and
// the compact interval form, where x starts at 10 and grows by 0.5 per data line, and an empty or
// missing cell adds no point but the line still advances x.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlotDataFileForms,
    ::testing::Values(
        ReadCase{"CommaDecimalsOnPointSystem", "A(X)\tA(Y)\tB(X)\tB(Y)\r\n0,5\t1,25\t0,5\t2\r\n", '.', {{0.5, 1.25}}, {{0.5, 2}}},
        ReadCase{"PointDecimalsOnCommaSystem", "A(X)\tA(Y)\tB(X)\tB(Y)\r\n0.5\t1.25\t0.5\t2\r\n", ',', {{0.5, 1.25}}, {{0.5, 2}}},
        ReadCase{"CommaSeparatedCells", "A(X),A(Y),B(X),B(Y)\n1,2,3,4\n5,6\n", '.', {{1, 2}, {5, 6}}, {{3, 4}}},
        ReadCase{"EmptyXSkipsOnlyThatPair", "A(X)\tA(Y)\tB(X)\tB(Y)\r\n\t\t7\t8\r\n", '.', {}, {{7, 8}}},
        ReadCase{"MoreCellsThanChannelsAreIgnored", "h\tx\r\n1\t2\t3\t4\t5\t6\r\n", '.', {{1, 2}}, {{3, 4}}},
        ReadCase{"SharedXForm", "(x)\tA\tB\r\n1\t10\t20\r\n2\t11\t21\r\n", '.', {{1, 10}, {2, 11}}, {{1, 20}, {2, 21}}},
        ReadCase{"CompactIntervalForm", "compact interval\r\n10,0.5\r\n1,2\r\n3\r\n,4\r\n", '.', {{10, 1}, {10.5, 3}},
                 {{10, 2}, {11, 4}}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Null and Empty words are matched in any letter case.
TEST(PlotDataFile, NullAndEmptyAreReadInAnyCase) {
  std::vector<PlotChannel> channels{{QStringLiteral("A"), {}}};
  QString error;
  ASSERT_TRUE(read("A(X)\tA(Y)\r\n1\tnull\r\n2\tEMPTY\r\n3\tNuLl\r\n", channels, error));
  ASSERT_EQ(channels[0].points.size(), 3u);
  EXPECT_EQ(KindOfPlotValue(channels[0].points[0].y), PlotPointKind::Null);
  EXPECT_EQ(KindOfPlotValue(channels[0].points[1].y), PlotPointKind::Empty);
  EXPECT_EQ(KindOfPlotValue(channels[0].points[2].y), PlotPointKind::Null);
}

// Bad cells stop the load with the loading message; the points read before them stay.
struct BadFileCase {
  const char* name;
  const char* file;
  char separator;
  std::size_t pointsKept;
  const char* reason;
};

class PlotDataFileErrors : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(PlotDataFileErrors, ReportTheCellAndKeepEarlierPoints) {
  const BadFileCase& c = GetParam();
  std::vector<PlotChannel> channels{{QStringLiteral("A"), {}}};
  QString error;
  EXPECT_FALSE(read(QByteArray(c.file), channels, error, QLatin1Char(c.separator)));
  EXPECT_EQ(error, QStringLiteral("Error Loading Data - ") + QString::fromLatin1(c.reason));
  EXPECT_EQ(channels[0].points.size(), c.pointsKept);
}

// nan and inf are rejected by this reader. In the shared-x form only the system separator is
// taken, unlike the paired form, where a comma is read on a point system.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlotDataFileErrors,
    ::testing::Values(
        BadFileCase{"Word", "A(X)\tA(Y)\r\n1\t2\r\n2\tabc\r\n", '.', 1, "'abc' is not a valid floating point value (line 3)"},
        BadFileCase{"EmptyY", "A(X)\tA(Y)\r\n1\t\r\n", '.', 0, "'' is not a valid floating point value (line 2)"},
        BadFileCase{"NotANumberText", "A(X)\tA(Y)\r\n1\tnan\r\n", '.', 0, "'nan' is not a valid floating point value (line 2)"},
        BadFileCase{"Infinity", "A(X)\tA(Y)\r\ninf\t1\r\n", '.', 0, "'inf' is not a valid floating point value (line 2)"},
        BadFileCase{"TwoSeparators", "A(X)\tA(Y)\r\n1.2.3\t1\r\n", '.', 0, "'1.2.3' is not a valid floating point value (line 2)"},
        BadFileCase{"SharedXTakesOnlyTheSystemSeparator", "(X)\tA\r\n1\t2\r\n1,5\t2\r\n", '.', 1,
                    "'1,5' is not a valid floating point value (line 3)"}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

// Empty input succeeds and leaves existing points alone.
TEST(PlotDataFile, EmptyFileAddsNothing) {
  std::vector<PlotChannel> channels{{QStringLiteral("A"), {{1, 1}}}};
  QString error;
  EXPECT_TRUE(read(QByteArray(), channels, error));
  EXPECT_EQ(channels[0].points.size(), 1u);
}

TEST(PlotDataFile, SaveAndLoadByFileName) {
  TempDataDir dir;
  std::vector<PlotChannel> channels{{QStringLiteral("Current"), {{0.15, 1.5}, {0.3, 1.75}}}};
  QString error;
  ASSERT_TRUE(SavePlotFile(dir.file(QStringLiteral("run.plt")), channels, error)) << error.toStdString();
  std::vector<PlotChannel> back{{QStringLiteral("Current"), {}}};
  ASSERT_TRUE(LoadPlotFile(dir.file(QStringLiteral("run.plt")), back, error)) << error.toStdString();
  expectPoints(back[0], {{0.15, 1.5}, {0.3, 1.75}});
}

// A device or a FIFO is refused before it is opened (an open of a FIFO would wait for a writer,
// /dev/zero would never end).
TEST(PlotDataFile, OnlyARegularFileIsLoaded) {
  TempDataDir dir;
  const QString fifo = dir.file(QStringLiteral("fifo.plt"));
  // The FIFO is made with owner read and write permission; mkfifo returns 0 on success.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // A character device, a FIFO, and the path dir.file gives for an empty name.
  for (const QString& path : {QStringLiteral("/dev/zero"), fifo, dir.file(QString())}) {
    std::vector<PlotChannel> channels{{QStringLiteral("Current"), {{1, 2}}}};
    QString error;
    // Each refusal keeps the existing point and names the path in the message.
    EXPECT_FALSE(LoadPlotFile(path, channels, error)) << path.toStdString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error Loading Data - ")) && error.contains(path)) << error.toStdString();
    EXPECT_EQ(channels[0].points.size(), 1u);
  }
}

// Lines longer than the reader's blocks, and blocks ending anywhere in a line or in a character.
TEST(PlotDataFile, LinesAcrossTheReadersBlocksReadWhole) {
  TempDataDir dir;
  std::vector<PlotChannel> channels{{QStringLiteral("A"), {}}, {QStringLiteral("B"), {}}};
  // 200000 points alternate between the two channels, 100000 each.
  for (int i = 0; i < 200000; ++i) channels[i % 2].points.push_back({double(i), i * 0.001});
  QString error;
  const QString path = dir.file(QStringLiteral("long.plt"));
  ASSERT_TRUE(SavePlotFile(path, channels, error)) << error.toStdString();
  {
    QFile file(path);  // a header of 3 MiB with a character of two bytes after every letter
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll();
    file.resize(0);
    // Only the header line is replaced; the data after the first newline is written back
    // unchanged, so every point must still be read.
    file.write(QString(3 << 19, QChar(0x00E9)).toUtf8() + QByteArray("\tx\r\n") + bytes.mid(bytes.indexOf('\n') + 1));
  }
  std::vector<PlotChannel> back{{QStringLiteral("A"), {}}, {QStringLiteral("B"), {}}};
  ASSERT_TRUE(LoadPlotFile(path, back, error)) << error.toStdString();
  for (std::size_t c = 0; c < 2; ++c) {
    ASSERT_EQ(back[c].points.size(), channels[c].points.size());
    // Only the last points are compared, and exactly.
    EXPECT_EQ(back[c].points.back().x, channels[c].points.back().x);
    EXPECT_EQ(back[c].points.back().y, channels[c].points.back().y);
  }
}

TEST(PlotDataFile, FileErrorsCarryTheirMessages) {
  TempDataDir dir;
  std::vector<PlotChannel> channels{{QStringLiteral("Current"), {{1, 2}}}};
  QString error;
  // A missing file fails with text after the prefix and leaves the channel untouched.
  EXPECT_FALSE(LoadPlotFile(dir.file(QStringLiteral("missing.plt")), channels, error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Error Loading Data - "))) << error.toStdString();
  EXPECT_GT(error.size(), QStringLiteral("Error Loading Data - ").size());
  EXPECT_EQ(channels[0].points.size(), 1u);

  // A folder that does not exist makes the save fail with the saving prefix.
  EXPECT_FALSE(SavePlotFile(dir.file(QStringLiteral("no/such/folder/run.plt")), channels, error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Error Saving Data - "))) << error.toStdString();
}

TEST(PlotDataFile, WritingToAClosedDeviceReportsSavingError) {
  // The buffer is never opened, and the write reports failure instead of writing.
  QBuffer closed;
  std::vector<PlotChannel> channels{{QStringLiteral("Current"), {{1, 2}}}};
  QString error;
  EXPECT_FALSE(WritePlotData(closed, channels, QLatin1Char('.'), error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Error Saving Data - ")));
}

}  // namespace
}  // namespace veldar
