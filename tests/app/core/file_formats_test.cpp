/*
 * Checks the binary Config.dat file and the model table against their byte layouts. A config file
 * is a fixed TConfigRecord of kSize bytes, followed, in multi-port mode only, by 8 bytes per port
 * entry, with the entry count held in the record from offset 556. The tests write through
 * WriteConfigFile and read back through ReadConfigFile, or poke raw bytes, to pin offsets,
 * reserved bytes, field cuts and error texts. The model table is checked through
 * SerializeLoadTypes and ParseLoadTypes, then searched by FindModel.
 */
#include "app/core/byte_reader.h"
#include "app/core/config_record.h"
#include "app/core/load_types.h"
#include "tests/app/core/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QDir>

namespace veldar {
namespace {

using testsupport::TempDataDir;

// Multi-port mode with two entries, so the written file carries 16 bytes after the record.
ConfigFile sampleMultiPortConfig() {
  ConfigFile config = DefaultConfig();
  config.record.setSinglePortMode(false);
  config.record.setBaudRate(38400);
  config.record.setAddress(7);
  config.record.setStep(2, StepKind::MouseWheel, 1.25);
  config.record.setStep(3, StepKind::Maximum, 4000);
  config.record.setSoundPass(QStringLiteral("/sounds/pass.wav"));
  config.entries = {{3, 1}, {12, 255}};
  return config;
}

TEST(ConfigFile, RoundTripKeepsFieldsEntriesAndReservedBytes) {
  TempDataDir dir;
  ConfigFile config = sampleMultiPortConfig();
  QByteArray raw = config.record.raw();
  // Bytes 1 and 555 have no setter; they are set through the raw bytes to prove the file keeps
  // them as they were.
  raw[1] = '\x5A';    // reserved
  raw[555] = '\x77';  // reserved
  config.record = TConfigRecord(raw);
  QString error;
  ASSERT_TRUE(WriteConfigFile(dir.file("Config.dat"), config, error)) << error.toStdString();
  EXPECT_EQ(dir.read("Config.dat").size(), TConfigRecord::kSize + 2 * 8);

  ConfigFile back;
  ASSERT_TRUE(ReadConfigFile(dir.file("Config.dat"), back, error)) << error.toStdString();
  // Only the first 556 bytes are compared, because the count from offset 556 is filled from the
  // entries on writing.
  EXPECT_EQ(back.record.raw().left(556), config.record.raw().left(556));
  EXPECT_EQ(back.record.portEntryCount(), 2);
  EXPECT_EQ(back.record.raw()[1], '\x5A');
  EXPECT_EQ(back.record.raw()[555], '\x77');
  EXPECT_EQ(back.record.baudRate(), 38400);
  EXPECT_EQ(back.record.address(), 7);
  EXPECT_FALSE(back.record.singlePortMode());
  EXPECT_DOUBLE_EQ(back.record.step(2, StepKind::MouseWheel), 1.25);
  EXPECT_DOUBLE_EQ(back.record.step(3, StepKind::Maximum), 4000);
  EXPECT_EQ(back.record.soundPass(), QStringLiteral("/sounds/pass.wav"));
  ASSERT_EQ(back.entries.size(), 2u);
  EXPECT_EQ(back.entries[1].port, 12);
  EXPECT_EQ(back.entries[1].address, 255);
}

TEST(ConfigFile, FieldOffsetsFollowTheRecordLayout) {
  ConfigFile config = DefaultConfig();
  config.record.setPortIndex(2);
  config.record.setStep(0, StepKind::KeyArrow, 1.0);
  const QByteArray raw = config.record.raw();
  EXPECT_EQ(raw[0], 2);
  // Offsets 4 and 5 hold the default baud rate, low byte first.
  EXPECT_EQ(static_cast<unsigned char>(raw[4]), 0x80);  // 9600 = 0x2580, little-endian
  EXPECT_EQ(raw[5], 0x25);
  EXPECT_EQ(raw[17], 1);  // reload ticked
  EXPECT_EQ(raw[18], 1);  // single port
  // The double is little-endian, so its sign and exponent sit in the eighth byte, offset 31.
  EXPECT_EQ(static_cast<unsigned char>(raw[31]), 0x3F);  // top byte of the double 1.0 at 24
}

TEST(ConfigFile, SinglePortModeIgnoresStoredEntriesAndWritesCountZero) {
  TempDataDir dir;
  ConfigFile config = sampleMultiPortConfig();
  config.record.setSinglePortMode(true);
  QString error;
  // A single-port file written by another program may still carry a count: it is not read.
  QByteArray bytes = config.record.raw();
  // A count of 5 with no entries behind it would be an error in multi-port mode; here it must be
  // ignored.
  bytes[556] = 5;
  dir.write("Config.dat", bytes);
  ConfigFile back;
  ASSERT_TRUE(ReadConfigFile(dir.file("Config.dat"), back, error));
  EXPECT_TRUE(back.entries.empty());
  ASSERT_TRUE(WriteConfigFile(dir.file("Config.dat"), back, error));
  const QByteArray written = dir.read("Config.dat");
  // Single-port writes drop the entries and zero the count, so the file is exactly kSize bytes.
  EXPECT_EQ(written.size(), TConfigRecord::kSize);
  EXPECT_EQ(written[556], 0);
}

TEST(ConfigFile, BadFilesGiveClearMessages) {
  TempDataDir dir;
  const QByteArray record = sampleMultiPortConfig().record.raw();
  QByteArray negativeCount = record;
  // Setting the top bit of byte 559 makes the count from 556 negative.
  negativeCount[559] = '\x80';
  QByteArray promisesMore = record;
  promisesMore[556] = 3;  // three entries announced, one present
  promisesMore += QByteArray(8, '\1');
  const struct {
    QByteArray bytes;
    const char* expected;
  } cases[] = {
      {QByteArray(), "holds 0 bytes"},
      {record.left(559), "holds 559 bytes"},
      {negativeCount, "announces -"},
      {promisesMore, "announces 3 port entries but holds 1"},
  };
  for (const auto& c : cases) {
    // Every case overwrites the same file before reading it.
    dir.write("Config.dat", c.bytes);
    ConfigFile out;
    QString error;
    EXPECT_FALSE(ReadConfigFile(dir.file("Config.dat"), out, error));
    EXPECT_TRUE(error.contains(QLatin1String(c.expected))) << error.toStdString();
  }
}

TEST(ConfigFile, MissingFileSaysSo) {
  TempDataDir dir;
  ConfigFile out;
  QString error;
  EXPECT_FALSE(ReadConfigFile(dir.file("Config.dat"), out, error));
  // The exact text is pinned, wording included, so any change to it breaks this test.
  EXPECT_EQ(error, QStringLiteral("Config.dat is not exist"));
}

TEST(ConfigFile, LongSoundPathIsCutAtACharacterBoundaryInsideItsField) {
  ConfigFile config = DefaultConfig();
  // 198 ASCII bytes then a two-byte character: 200 bytes do not fit in 199.
  const QString path = QString(198, QLatin1Char('a')) + QChar(0x00E9) + QStringLiteral("/x.wav");
  config.record.setSoundPass(path);
  config.record.setSoundFail(QStringLiteral("fail.wav"));
  EXPECT_EQ(config.record.soundPass(), QString(198, QLatin1Char('a')));
  EXPECT_EQ(config.record.soundFail(), QStringLiteral("fail.wav"));  // the neighbour field is intact
  EXPECT_EQ(config.record.raw()[153 + 199], '\0');
}

TEST(ConfigFile, WriteReplacesTheFileWholeAndLeavesNoTemporary) {
  TempDataDir dir;
  // A longer old file must not leave a tail of 'x' bytes after the new record.
  dir.write("Config.dat", QByteArray(2000, 'x'));
  QString error;
  ASSERT_TRUE(WriteConfigFile(dir.file("Config.dat"), DefaultConfig(), error));
  EXPECT_EQ(dir.read("Config.dat").size(), TConfigRecord::kSize);
  // The folder holds only Config.dat afterwards, so no temporary file is left beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Config.dat")});
}

TEST(ConfigFile, WriteIntoAMissingFolderFailsWithTheSystemText) {
  QString error;
  EXPECT_FALSE(WriteConfigFile(QStringLiteral("/nonexistent-folder/Config.dat"), DefaultConfig(), error));
  EXPECT_FALSE(error.isEmpty());
}

// ABC10 comes before ABC, which decides FindModel's prefix matches below.
TLoadTypeInfo sampleModels() {
  // Fields in order: name, maximum voltage, current and power, minimum voltage, current,
  // resistance and power, then precision.
  TLoadType abc10{QStringLiteral("ABC10"), 150, 30, 300, 0.1, 0.01, 0.05, 2, 3};
  TLoadType abc{QStringLiteral("ABC"), 500, 15, 300.5, 0, 0, 0, 0.1, 2};
  return {abc10, abc};
}

TEST(LoadTypes, RoundTripKeepsEveryLimitInItsField) {
  TLoadTypeInfo back;
  QString error;
  ASSERT_TRUE(ParseLoadTypes(SerializeLoadTypes(sampleModels()), back, error)) << error.toStdString();
  ASSERT_EQ(back.size(), 2u);
  const TLoadType& m = back[0];
  EXPECT_EQ(m.name, QStringLiteral("ABC10"));
  EXPECT_DOUBLE_EQ(m.maxVoltage, 150);
  EXPECT_DOUBLE_EQ(m.maxCurrent, 30);
  EXPECT_DOUBLE_EQ(m.maxPower, 300);
  EXPECT_DOUBLE_EQ(m.minVoltage, 0.1);
  EXPECT_DOUBLE_EQ(m.minCurrent, 0.01);
  EXPECT_DOUBLE_EQ(m.minResistance, 0.05);
  EXPECT_DOUBLE_EQ(m.minPower, 2);
  EXPECT_EQ(m.precision, 3);
  EXPECT_DOUBLE_EQ(back[1].maxPower, 300.5);
}

TEST(LoadTypes, OnlyTheLowByteOfTheCountDecides) {
  QByteArray bytes = SerializeLoadTypes(sampleModels());
  // The count's low byte is one more than the number of records: 3 gives two records, 2 gives one.
  bytes[1] = 1;  // count 0x103: low byte 3, two records
  TLoadTypeInfo back;
  QString error;
  ASSERT_TRUE(ParseLoadTypes(bytes, back, error));
  EXPECT_EQ(back.size(), 2u);
  bytes[0] = 2;  // low byte 2: one record, the rest is ignored
  ASSERT_TRUE(ParseLoadTypes(bytes, back, error));
  EXPECT_EQ(back.size(), 1u);
}

TEST(LoadTypes, TruncatedOrMalformedTablesAreRejected) {
  const QByteArray good = SerializeLoadTypes(sampleModels());
  // A limit of 9999999999999999 serializes into a table that the parser rejects as not a valid
  // number.
  QByteArray badNumber = SerializeLoadTypes({{QStringLiteral("X"), 9999999999999999.0, 1, 1, 0, 0, 0, 0, 3}});
  TLoadTypeInfo out;
  QString error;
  // Cuts inside the count, inside the first record, and one byte short of the end all fail.
  for (qsizetype cut : {qsizetype(0), qsizetype(3), qsizetype(10), good.size() - 1}) {
    EXPECT_FALSE(ParseLoadTypes(good.left(cut), out, error)) << cut;
    EXPECT_FALSE(error.isEmpty());
  }
  EXPECT_FALSE(ParseLoadTypes(badNumber, out, error));
  EXPECT_TRUE(error.contains(QLatin1String("not a valid number"))) << error.toStdString();
}

TEST(LoadTypes, FindModelTakesTheFirstPrefixMatchAfterTrimAndUpperCase) {
  const TLoadTypeInfo models = sampleModels();
  const struct {
    const char* code;
    const char* found;  // nullptr: none
  } cases[] = {
      {"ABC", "ABC10"}, {"abc ", "ABC10"}, {"ABC10", "ABC10"}, {" abc1", "ABC10"}, {"ABD", nullptr}, {"", nullptr},
      {"ABC100", nullptr},
  };
  for (const auto& c : cases) {
    const auto model = FindModel(models, QString::fromLatin1(c.code));
    if (c.found) {
      ASSERT_TRUE(model.has_value()) << c.code;
      EXPECT_EQ(model->name, QString::fromLatin1(c.found));
    } else {
      EXPECT_FALSE(model.has_value()) << c.code;
    }
  }
}

}  // namespace
}  // namespace veldar
