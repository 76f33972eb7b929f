// Parameter files on disk: the byte-exact round trip (reserved bytes included), files that are
// missing, cut short or hostile changing nothing, and a save killed part-way leaving a whole file.
#include "app/core/byte_reader.h"
#include "app/sequencers/parameter_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <QFileInfo>

#include <cmath>
#include <csignal>
#include <limits>
#include <sys/stat.h>
#include <cstring>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace veldar {
namespace {

// A store whose block is random bytes (so every reserved byte is checked) with presets that fit
// the wire, lists of different lengths and GO/NG and battery steps.
ParameterFileContents sampleContents(unsigned seed, int listSteps = 3) {
  std::mt19937 random(seed);
  TParamBlock::Bytes bytes;
  for (char& b : bytes) b = static_cast<char>(random());
  ParameterFileContents contents;
  contents.block = TParamBlock(bytes);
  for (int mode = 0; mode < 4; ++mode) {
    TModeParams params = contents.block.Mode(mode);
    // The numbers with a meaning are finite; reserved doubles keep their random bytes.
    for (int key = 0; key < kHotKeyCount; ++key) params.setHotKey(key, 0.5 * key + mode);
    for (ModeField field : {ModeField::SweepStart, ModeField::SweepStop, ModeField::SweepStep, ModeField::SweepDelay})
      params.setField(field, 1.25 * static_cast<int>(field));
    for (int k = 0; k < kTransientPresetCount; ++k) params.setTran(k, {1.0 + k, 2.0 + mode, 0.5, 6.5});
    contents.block.setMode(mode, params);
    for (int i = 0; i < listSteps * mode; ++i) contents.lists[static_cast<std::size_t>(mode)].append({0.25 * i, 1.5 + i});
  }
  GoNgStep step;
  step.Mode = 3;
  step.Setting = 12.5;
  step.Short = true;
  contents.goNgSteps = {step, GoNgStep{}};
  contents.batterySteps = {{2.0, 60}, {1.0, 30}, {0.5, 10}};
  return contents;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(ParameterFile, SavedAndLoadedGivesBackTheSameBytes) {
  QTemporaryDir dir;
  const ParameterFileContents saved = sampleContents(7);
  QString error;
  const QString first = dir.filePath(QStringLiteral("first.Par"));
  ASSERT_TRUE(SaveParamFile(first, saved, error)) << error.toStdString();
  const QByteArray bytes = readAll(first);
  ASSERT_EQ(bytes.size(), 1016 + 4 * 4 + 16 * (0 + 3 + 6 + 9) + 4 + 2 * 48 + 4 + 3 * 16);
  EXPECT_EQ(bytes.left(1016), QByteArray(saved.block.bytes().data(), 1016));

  ParameterFileContents loaded;
  ASSERT_EQ(LoadParamFile(first, loaded, error), ParamLoadResult::Loaded) << error.toStdString();
  EXPECT_TRUE(loaded == saved);
  const QString second = dir.filePath(QStringLiteral("second.Par"));
  ASSERT_TRUE(SaveParamFile(second, loaded, error));
  EXPECT_EQ(readAll(second), bytes);

  // An empty store: four zero counts, a GO/NG count of 1 and no battery steps.
  ParameterFileContents empty;
  const QByteArray emptyBytes = EncodeParameterFile(empty);
  ByteReader in(emptyBytes);
  QByteArray block;
  ASSERT_TRUE(in.take(1016, block));
  for (const std::int32_t expected : {0, 0, 0, 0, 1, 0}) {
    std::int32_t count = -1;
    ASSERT_TRUE(in.i32(count));
    EXPECT_EQ(count, expected);
  }
  EXPECT_EQ(in.remaining(), 0);
}

TEST(ParameterFile, AMissingShortOrHostileFileChangesNothing) {
  QTemporaryDir dir;
  const QByteArray good = EncodeParameterFile(sampleContents(3));
  auto withCount = [&](int offset, std::int32_t count) {
    QByteArray bytes = good;
    std::memcpy(bytes.data() + offset, &count, sizeof count);
    return bytes;
  };
  const int firstList = 1016;
  const int goNgCount = 1016 + 16 + 16 * 18;
  const int batteryCount = goNgCount + 4 + 2 * 48;
  std::vector<std::pair<const char*, QByteArray>> hostile = {
      {"empty", QByteArray()},
      {"negative list count", withCount(firstList, -1)},
      {"list count beyond the file", withCount(firstList, 0x7fffffff)},
      {"GO/NG count beyond the file", withCount(goNgCount, 0x7fffffff)},
      {"negative battery count", withCount(batteryCount, -5)},
      {"battery count beyond the file", withCount(batteryCount, 4)},
  };
  for (int length = 0; length < good.size(); length += 7) hostile.push_back({"cut short", good.left(length)});
  hostile.push_back({"cut by one byte", good.left(good.size() - 1)});

  const ParameterFileContents current = sampleContents(11, 1);
  const QString path = dir.filePath(QStringLiteral("hostile.Par"));
  for (const auto& [what, bytes] : hostile) {
    writeAll(path, bytes);
    ParameterFileContents contents = current;
    QString error;
    EXPECT_EQ(LoadParamFile(path, contents, error), ParamLoadResult::Failed) << what << " " << bytes.size();
    EXPECT_FALSE(error.isEmpty()) << what;
    EXPECT_TRUE(contents == current) << what;
  }

  ParameterFileContents contents = current;
  QString error;
  EXPECT_EQ(LoadParamFile(dir.filePath(QStringLiteral("none.Par")), contents, error), ParamLoadResult::Missing);
  EXPECT_TRUE(error.contains(QStringLiteral("none.Par")));
  EXPECT_TRUE(contents == current);
}

TEST(ParameterFile, APresetTooLongForTheWireIsClampedWhenLoaded) {
  ParameterFileContents contents = sampleContents(5);
  TModeParams params = contents.block.Mode(1);
  params.setTran(0, {2, 5, 7, 1});
  contents.block.setMode(1, params);
  ParameterFileContents loaded;
  QString error;
  ASSERT_TRUE(DecodeParameterFile(EncodeParameterFile(contents), loaded, error));
  EXPECT_EQ(loaded.block.Mode(1).Tran(0).WidthA, 6.5);
  // The other modes keep their bytes.
  EXPECT_EQ(QByteArray(loaded.block.bytes().data(), 240), QByteArray(contents.block.bytes().data(), 240));
}

// The layout written out by hand, field by field at its offsets, independent of the encoder.
class HandMadeFile {
 public:
  HandMadeFile() : bytes_(kParamBlockSize, '\0') {}
  // Double `index` (0..29) of mode `mode`'s TModeParams.
  void modeDouble(int mode, int index, double value) { put(mode * 240 + index * 8, value); }
  void blockByte(int offset, char value) { bytes_[offset] = value; }
  void i32(std::int32_t value) { append(value); }
  void f64(double value) { append(value); }
  // One stored GO/NG step: mode, 7 reserved, setting, short, read choice, 6 reserved, upper,
  // lower, delay.
  void goNg(std::uint8_t mode, double setting, std::uint8_t shorted, std::uint8_t read, double upper, double lower,
            double delay) {
    QByteArray record(48, '\x5a');  // reserved bytes are ignored on reading
    record[0] = static_cast<char>(mode);
    std::memcpy(record.data() + 8, &setting, 8);
    record[16] = static_cast<char>(shorted);
    record[17] = static_cast<char>(read);
    std::memcpy(record.data() + 24, &upper, 8);
    std::memcpy(record.data() + 32, &lower, 8);
    std::memcpy(record.data() + 40, &delay, 8);
    bytes_ += record;
  }
  const QByteArray& bytes() const { return bytes_; }

 private:
  template <typename T>
  void put(int offset, T value) {
    std::memcpy(bytes_.data() + offset, &value, sizeof value);
  }
  template <typename T>
  void append(T value) {
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  QByteArray bytes_;
};

template <typename T>
T at(const QByteArray& bytes, int offset) {
  T value{};
  std::memcpy(&value, bytes.constData() + offset, sizeof value);
  return value;
}

TEST(ParameterFileLayout, AFileBuiltFromTheLayoutReadsAsItsFields) {
  HandMadeFile file;
  file.modeDouble(1, 2, 12.5);    // CV hot key 3
  file.modeDouble(0, 11, 0.25);   // CC preset 2 level A
  file.modeDouble(0, 12, 3);      // CC preset 2 level B
  file.modeDouble(0, 13, 0.002);  // CC preset 2 width A
  file.modeDouble(0, 14, 1.5);    // CC preset 2 width B
  file.modeDouble(3, 26, 10);     // CR sweep start
  file.modeDouble(3, 27, 20);     // CR sweep stop
  file.modeDouble(3, 28, 0.5);    // CR sweep step
  file.modeDouble(3, 29, 4);      // CR sweep delay
  file.modeDouble(2, 23, std::numeric_limits<double>::quiet_NaN());  // reserved: anything goes
  file.blockByte(960 + 8 * 2, 2);  // CW run times: Custom
  file.blockByte(1008, 1);         // battery Repeat
  file.blockByte(1009, 3);         // battery time unit
  file.i32(2);                     // CC list: two steps
  file.f64(2);
  file.f64(1.5);
  file.f64(0.00005);
  file.f64(3600);
  file.i32(0);  // CV, CW, CR lists empty
  file.i32(0);
  file.i32(0);
  file.i32(3);  // GO/NG: two steps
  file.goNg(3, 12.5, 1, 4, 1.25, 0.00001, 0.3);
  file.goNg(1, 30, 0, 1, 30.5, 29.5, 86400);
  file.i32(1);  // one battery step: current, duration
  file.f64(0.00005);
  file.f64(300);

  ParameterFileContents read;
  QString error;
  ASSERT_TRUE(DecodeParameterFile(file.bytes(), read, error)) << error.toStdString();
  EXPECT_EQ(read.block.Mode(1).HotKey(2), 12.5);
  const TransientPreset preset = read.block.Mode(0).Tran(1);
  EXPECT_EQ(preset.LevelA, 0.25);
  EXPECT_EQ(preset.LevelB, 3);
  EXPECT_EQ(preset.WidthA, 0.002);
  EXPECT_EQ(preset.WidthB, 1.5);
  EXPECT_EQ(read.block.modeField(3, ModeField::SweepStart), 10);
  EXPECT_EQ(read.block.modeField(3, ModeField::SweepStop), 20);
  EXPECT_EQ(read.block.modeField(3, ModeField::SweepStep), 0.5);
  EXPECT_EQ(read.block.modeField(3, ModeField::SweepDelay), 4);
  EXPECT_EQ(read.block.RunTimes(2), 2);
  EXPECT_EQ(read.block.BatteryRepeat(), 1);
  EXPECT_EQ(read.block.BatteryTimeUnit(), 3);
  EXPECT_EQ(QByteArray(read.block.bytes().data(), kParamBlockSize), file.bytes().left(kParamBlockSize));
  EXPECT_EQ(read.lists[0], (ListProgram{{2, 1.5}, {0.00005, 3600}}));
  for (int mode = 1; mode < 4; ++mode) EXPECT_TRUE(read.lists[mode].isEmpty());
  EXPECT_EQ(read.goNgSteps, (QVector<GoNgStep>{{3, 12.5, true, 4, 1.25, 0.00001, 0.3}, {1, 30, false, 1, 30.5, 29.5, 86400}}));
  EXPECT_EQ(read.batterySteps, (QVector<DischargeStep>{{0.00005, 300}}));
}

TEST(ParameterFileLayout, TheEncoderPutsEachFieldAtItsOffset) {
  ParameterFileContents contents;
  TModeParams cv = contents.block.Mode(1);
  cv.setHotKey(5, 7.5);
  cv.setTran(2, {1, 2, 0.5, 0.25});
  cv.setField(ModeField::SweepDelay, 3);
  contents.block.setMode(1, cv);
  contents.block.setBatteryRepeat(1);
  contents.block.setBatteryTimeUnit(2);
  contents.lists[2] = {{4, 0.5}};
  contents.goNgSteps = {{4, 9.5, true, 3, 0.00009, 0.00001, 2}};
  contents.batterySteps = {{1.5, 60}, {0.5, 30}};
  const QByteArray bytes = EncodeParameterFile(contents);

  ASSERT_EQ(bytes.size(), 1016 + 4 + 4 + (4 + 16) + 4 + (4 + 48) + (4 + 2 * 16));
  EXPECT_EQ(at<double>(bytes, 240 + 5 * 8), 7.5);  // CV hot key 6
  EXPECT_EQ(at<double>(bytes, 240 + 16 * 8), 1);   // CV preset 3: level A, level B, width A, width B
  EXPECT_EQ(at<double>(bytes, 240 + 17 * 8), 2);
  EXPECT_EQ(at<double>(bytes, 240 + 18 * 8), 0.5);
  EXPECT_EQ(at<double>(bytes, 240 + 19 * 8), 0.25);
  EXPECT_EQ(at<double>(bytes, 240 + 29 * 8), 3);  // CV sweep delay
  EXPECT_EQ(bytes[1008], 1);
  EXPECT_EQ(bytes[1009], 2);
  int offset = 1016;
  for (const std::int32_t count : {0, 0, 1}) {
    EXPECT_EQ(at<std::int32_t>(bytes, offset), count);
    offset += 4;
  }
  EXPECT_EQ(at<double>(bytes, offset), 4);
  EXPECT_EQ(at<double>(bytes, offset + 8), 0.5);
  offset += 16;
  EXPECT_EQ(at<std::int32_t>(bytes, offset), 0);  // CR list
  EXPECT_EQ(at<std::int32_t>(bytes, offset + 4), 2);  // GO/NG: one step + 1
  const int step = offset + 8;
  EXPECT_EQ(bytes[step], 4);
  EXPECT_EQ(bytes.mid(step + 1, 7), QByteArray(7, '\0'));
  EXPECT_EQ(at<double>(bytes, step + 8), 9.5);
  EXPECT_EQ(bytes[step + 16], 1);
  EXPECT_EQ(bytes[step + 17], 3);
  EXPECT_EQ(bytes.mid(step + 18, 6), QByteArray(6, '\0'));
  EXPECT_EQ(at<double>(bytes, step + 24), 0.00009);
  EXPECT_EQ(at<double>(bytes, step + 32), 0.00001);
  EXPECT_EQ(at<double>(bytes, step + 40), 2);
  const int battery = step + 48;
  EXPECT_EQ(at<std::int32_t>(bytes, battery), 2);
  EXPECT_EQ(at<double>(bytes, battery + 4), 1.5);  // current, then duration
  EXPECT_EQ(at<double>(bytes, battery + 12), 60);
  EXPECT_EQ(at<double>(bytes, battery + 20), 0.5);
  EXPECT_EQ(at<double>(bytes, battery + 28), 30);
}

// Values the file gives a meaning to are checked whole; a GO/NG step by the same rule as the GO/NG
// table file.
TEST(ParameterFile, ImpossibleValuesAndTrailingBytesAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const QByteArray good = EncodeParameterFile(sampleContents(3));
  const int cvSteps = 1016 + 4 + 4;  // no CC steps: the CV list's count, then its steps
  const int goNgCount = 1016 + 16 + 16 * 18;
  const int firstGoNg = goNgCount + 4;
  const int batterySteps = firstGoNg + 2 * 48 + 4;
  auto with = [&](int offset, auto value) {
    QByteArray bytes = good;
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
  };
  const std::vector<std::pair<const char*, QByteArray>> refused = {
      {"NaN hot key", with(240 + 3 * 8, nan)},
      {"infinite transient width", with(2 * 240 + 8 * 8, inf)},
      {"NaN sweep stop", with(3 * 240 + 27 * 8, nan)},
      {"infinite list value", with(cvSteps, -inf)},
      {"NaN list time", with(cvSteps + 8, nan)},
      {"GO/NG mode 200", with(firstGoNg, std::uint8_t{200})},
      {"GO/NG NaN setting", with(firstGoNg + 8, nan)},
      {"GO/NG short byte 7", with(firstGoNg + 16, std::uint8_t{7})},
      {"GO/NG read choice 99", with(firstGoNg + 48 + 17, std::uint8_t{99})},
      {"GO/NG infinite limit", with(firstGoNg + 24, inf)},
      {"GO/NG delay beyond a day", with(firstGoNg + 40, 86400.5)},
      {"GO/NG negative delay", with(firstGoNg + 40, -1.0)},
      {"NaN battery current", with(batterySteps, nan)},
      {"infinite battery duration", with(batterySteps + 16 + 8, inf)},
      {"one byte after the last list", good + '\0'},
      {"a list after the last list", good + QByteArray(20, '\1')},
  };
  ParameterFileContents accepted;
  QString error;
  ASSERT_TRUE(DecodeParameterFile(good, accepted, error)) << error.toStdString();
  // A NaN in a reserved double is kept, not refused.
  ASSERT_TRUE(DecodeParameterFile(with(240 + 10 * 8, nan), accepted, error)) << error.toStdString();
  EXPECT_TRUE(std::isnan(accepted.block.Mode(1).values[10]));

  const ParameterFileContents current = sampleContents(11, 1);
  for (const auto& [what, bytes] : refused) {
    ParameterFileContents contents = current;
    error.clear();
    EXPECT_FALSE(DecodeParameterFile(bytes, contents, error)) << what;
    EXPECT_FALSE(error.isEmpty()) << what;
    EXPECT_TRUE(contents == current) << what;
  }
}

// Only a regular file within the largest valid layout is read: a device, a FIFO (which would block
// an open) and a directory are refused before they are opened, a file too large is refused unread.
TEST(ParameterFile, OnlyARegularFileOfAPossibleSizeIsRead) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("fifo.Par"));
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString large = dir.filePath(QStringLiteral("large.Par"));
  {
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(kLargestParameterFile + 1));  // sparse: no disk is used
  }
  const ParameterFileContents current = sampleContents(4);
  for (const QString& path : {QStringLiteral("/dev/zero"), fifo, dir.path(), large}) {
    ParameterFileContents contents = current;
    QString error;
    EXPECT_EQ(LoadParamFile(path, contents, error), ParamLoadResult::Failed) << path.toStdString();
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_TRUE(contents == current) << path.toStdString();
  }
  // The largest layout itself is a size a file may have: it is read (and then judged by its bytes).
  ASSERT_TRUE(QFile(large).resize(kLargestParameterFile));
  ParameterFileContents contents = current;
  QString error;
  EXPECT_EQ(LoadParamFile(large, contents, error), ParamLoadResult::Failed);
  EXPECT_FALSE(error.contains(QStringLiteral("larger"))) << error.toStdString();
}

// A child saves two different stores in turn until it is killed; whatever moment the kill hits,
// the file holds one of the two whole.
TEST(ParameterFile, ASaveKilledPartWayLeavesAWholeFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("AllParam.Par"));
  const ParameterFileContents a = sampleContents(1, 20000);
  const ParameterFileContents b = sampleContents(2, 30000);
  QString error;
  ASSERT_TRUE(SaveParamFile(path, a, error));
  for (int round = 0; round < 5; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      QString childError;
      for (int i = 0;; ++i) {
        SaveParamFile(path, i % 2 ? a : b, childError);
        if (i == 0 && write(ready[1], "x", 1) != 1) _exit(1);
      }
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);  // the child has saved at least once
    close(ready[0]);
    usleep(static_cast<useconds_t>(1000 * (round * 3 + 1)));  // a different point of a save each round
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));

    ParameterFileContents loaded;
    ASSERT_EQ(LoadParamFile(path, loaded, error), ParamLoadResult::Loaded) << round << " " << error.toStdString();
    EXPECT_TRUE(loaded == a || loaded == b) << round;
  }
}

}  // namespace
}  // namespace veldar
