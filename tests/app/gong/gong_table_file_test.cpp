// The *.gng table file byte for byte, and damaged or hostile files refused before anything of
// the table they would replace is touched.
#include "app/core/byte_reader.h"
#include "app/gong/gong_table_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace veldar {
namespace {

// Modes 2, 1 and 4 in that order, with the short flag set only on the middle step.
QVector<GoNgStep> ThreeSteps() {
  GoNgStep cc{2, 1.5, false, 2, 1.6, 1.4, 0.5};
  GoNgStep cv{1, 12.0, true, 1, 12.1, 11.9, 1.0};
  GoNgStep cw{4, 30.0, false, 4, 31.0, 29.0, 2.25};
  return {cc, cv, cw};
}

// Reads an 8-byte double at any offset; memcpy avoids an unaligned load and keeps the host byte
// order.
double F64At(const QByteArray& bytes, int offset) {
  double value = 0;
  std::memcpy(&value, bytes.constData() + offset, sizeof value);
  return value;
}

TEST(GoNgTableFile, ThreeStepsAre109PackedBytesAndReadBackEqual) {
  const QByteArray bytes = GoNgTableBytes(ThreeSteps());
  // A 4-byte count plus 35 bytes per step: 4 + 3 × 35 = 109. Each step is mode 1, setting 8, short
  // 1, read choice 1, then upper, lower and delay at 8 each.
  ASSERT_EQ(bytes.size(), 109);
  // The count 3 as a little-endian 32-bit integer.
  EXPECT_EQ(bytes.left(4), QByteArray::fromHex("03000000"));
  // Step 1 (k = 1) at 4 + 35: mode, setting, short, read choice, upper, lower, delay.
  const int k1 = 4 + 35;
  EXPECT_EQ(bytes[k1], 1);
  EXPECT_DOUBLE_EQ(F64At(bytes, k1 + 1), 12.0);
  EXPECT_EQ(bytes[k1 + 9], 1);
  EXPECT_EQ(bytes[k1 + 10], 1);
  EXPECT_DOUBLE_EQ(F64At(bytes, k1 + 11), 12.1);
  EXPECT_DOUBLE_EQ(F64At(bytes, k1 + 19), 11.9);
  EXPECT_DOUBLE_EQ(F64At(bytes, k1 + 27), 1.0);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.gng"));
  QString error;
  ASSERT_TRUE(WriteGoNgTableFile(path, ThreeSteps(), error)) << error.toStdString();
  QVector<GoNgStep> read;
  ASSERT_TRUE(ReadGoNgTableFile(path, read, error)) << error.toStdString();
  EXPECT_EQ(read, ThreeSteps());
  // A non-zero short byte other than 1 still means a short.
  QByteArray otherShort = bytes;
  // Offset 13 = 4 + 9 is the short byte of the first step.
  otherShort[13] = char(7);
  ASSERT_TRUE(ParseGoNgTable(otherShort, read, error));
  EXPECT_TRUE(read[0].Short);
  // Zero steps empty the table.
  ASSERT_TRUE(ParseGoNgTable(QByteArray::fromHex("00000000"), read, error));
  EXPECT_TRUE(read.isEmpty());
}

TEST(GoNgTableFile, DamagedOrHostileFilesLeaveTheTableAlone) {
  const QByteArray good = GoNgTableBytes(ThreeSteps());
  // Each case copies the good bytes and damages one field, so exactly one rule is broken.
  auto withF64 = [&](int offset, double value) {
    QByteArray bytes = good;
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
  };
  auto withByte = [&](int offset, char value) {
    QByteArray bytes = good;
    bytes[offset] = value;
    return bytes;
  };
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"empty", {}},
      {"count only half", good.left(2)},
      {"one byte short", good.chopped(1)},
      {"one byte more", good + '\0'},
      {"negative count", QByteArray::fromHex("ffffffff")},
      {"count far beyond the bytes", QByteArray::fromHex("ffffff7f") + good.mid(4)},
      {"mode 0", withByte(4, 0)},
      {"read choice 9", withByte(4 + 10, 9)},
      {"NaN setting", withF64(5, std::numeric_limits<double>::quiet_NaN())},
      {"infinite limit", withF64(4 + 35 + 11, std::numeric_limits<double>::infinity())},
      {"negative delay", withF64(4 + 70 + 27, -1.0)},
      {"delay beyond a day", withF64(4 + 27, 86400.5)},
  };
  for (const auto& c : cases) {
    QVector<GoNgStep> table = ThreeSteps();
    QString error;
    EXPECT_FALSE(ParseGoNgTable(c.bytes, table, error)) << c.what;
    EXPECT_FALSE(error.isEmpty()) << c.what;
    // A refused parse must leave the table it was given untouched.
    EXPECT_EQ(table, ThreeSteps()) << c.what;
  }
}

// A device or a FIFO is refused before it is opened (an open of a FIFO would wait for a writer).
TEST(GoNgTableFile, OnlyARegularFileIsRead) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("fifo.gng"));
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // A character device, a FIFO and a directory must each be refused with an error that names the
  // path.
  for (const QString& path : {QStringLiteral("/dev/zero"), fifo, dir.path()}) {
    QVector<GoNgStep> table = ThreeSteps();
    QString error;
    EXPECT_FALSE(ReadGoNgTableFile(path, table, error)) << path.toStdString();
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(table, ThreeSteps());
  }
}

TEST(GoNgTableFile, SavedNamesGetTheExtensionUnlessTheyHoldIt) {
  EXPECT_EQ(GoNgFileName(QStringLiteral("line3")), QStringLiteral("line3.gng"));
  // The extension check ignores case, and a name that holds ".gng" before another suffix is kept
  // as it is.
  EXPECT_EQ(GoNgFileName(QStringLiteral("line3.GNG")), QStringLiteral("line3.GNG"));
  EXPECT_EQ(GoNgFileName(QStringLiteral("line3.gng.bak")), QStringLiteral("line3.gng.bak"));
}

}  // namespace
}  // namespace veldar
