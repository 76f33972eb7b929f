// Parameter files on disk: the byte-exact round trip (reserved bytes included), files that are
// missing, cut short or hostile changing nothing, and a save killed part-way leaving a whole file.
#include "app/core/byte_reader.h"
#include "app/sequencers/parameter_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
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
