// Recorder names that must stay inside the records folder, quoted identifiers, a records file
// opened in write-ahead mode, the outbox's queueing, and the stored forms of the GO/NG and discharge
// steps.
#include "app/battery/discharge_step.h"
#include "app/core/byte_reader.h"
#include "app/gong/gong_step.h"
#include "app/records/recorder_name.h"
#include "app/records/records_database.h"
#include "app/records/records_outbox.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veldar {
namespace {

// Each case pairs a name with whether it must be accepted; the refusals cover an empty name, both
// kinds of path separator, a parent step, a leading or trailing dot, a leading space, and quote or
// semicolon characters.
TEST(RecorderName, AcceptsPlainNamesAndRefusesPathsAndSql) {
  struct Case {
    const char* name;
    bool ok;
  };
  const Case cases[] = {
      {"GoNG", true},          {"GoNG0", true},           {"Line 3 - batch_7.a", true},
      {"", false},             {"../escape", false},      {"a/b", false},
      {"a\\b", false},         {".hidden", false},        {"trailing.", false},
      {" lead", false},        {"x\"; DROP TABLE t;--", false}, {"semi;colon", false},
  };
  for (const Case& c : cases) {
    QString error;
    const QString name = QString::fromUtf8(c.name);
    EXPECT_EQ(CheckRecorderName(name, error), c.ok) << c.name;
    // The error text is filled exactly when the name is refused, so it stays empty on success.
    EXPECT_EQ(error.isEmpty(), c.ok) << c.name;
  }
  QString error;
  // The length limit is inclusive: kMaxRecorderNameLength characters pass and one more fails. An
  // embedded NUL character is refused even with text after it.
  EXPECT_TRUE(CheckRecorderName(QString(kMaxRecorderNameLength, u'a'), error));
  EXPECT_FALSE(CheckRecorderName(QString(kMaxRecorderNameLength + 1, u'a'), error));
  EXPECT_FALSE(CheckRecorderName(QStringLiteral("nul") + QChar(0) + u'x', error));
}

TEST(RecordsDatabase, OpensInWriteAheadModeAndListsTheFolder) {
  QTemporaryDir dir;
  const QString folder = RecordsFolder(dir.path(), QStringLiteral("GoNGTable"));
  RecordsDatabase records;
  QString error;
  ASSERT_TRUE(records.Open(RecordsFilePath(folder, QStringLiteral("Run 1")), error)) << error.toStdString();
  // SQLite reports the journal mode as a one-row result, so next() must succeed before value(0) is
  // read; "wal" shows that Open switched the file to write-ahead logging.
  QSqlQuery mode(records.db());
  ASSERT_TRUE(mode.exec(QStringLiteral("PRAGMA journal_mode")) && mode.next());
  EXPECT_EQ(mode.value(0).toString(), QStringLiteral("wal"));
  QSqlQuery create(records.db());
  // The table and column names hold a double quote and a space. They only parse if QuoteIdentifier
  // wraps each one and escapes the embedded quote.
  ASSERT_TRUE(create.exec(QStringLiteral("CREATE TABLE %1 (%2 TEXT)")
                              .arg(QuoteIdentifier(QStringLiteral("t\"x")), QuoteIdentifier(QStringLiteral("Read Choice")))));
  // The file is closed before listing, and the listing must give back exactly the name passed to
  // RecordsFilePath, with nothing else in the folder counted.
  records.Close();
  EXPECT_EQ(ListRecorderNames(folder), QStringList{QStringLiteral("Run 1")});
}

// A continued battery run queued again while the upload of its earlier form is in flight: that
// upload's removal leaves the new form waiting; a GO/NG run queued twice waits once.
TEST(RecordsOutbox, ARequeuedRunOutlivesTheUploadOfItsEarlierForm) {
  QTemporaryDir dir;
  RecordsOutbox outbox;
  QString error;
  ASSERT_TRUE(outbox.Open(dir.path(), error)) << error.toStdString();
  const QUuid key = NewRunKey();
  ASSERT_TRUE(outbox.Enqueue({0, key, QStringLiteral("battery"), QStringLiteral("Pack1"), "lost"}, error));
  OutboxEntry inFlight;
  // Oldest hands out the first waiting entry without removing it, standing in for an upload that
  // has started.
  ASSERT_TRUE(outbox.Oldest(inFlight, error));
  ASSERT_TRUE(outbox.Requeue({0, key, QStringLiteral("battery"), QStringLiteral("Pack1"), "ended"}, error));
  // Removing by the in-flight entry's sequence must drop only that form, not the requeued one that
  // shares its run key.
  ASSERT_TRUE(outbox.Remove(inFlight.sequence, error));
  OutboxEntry waiting;
  ASSERT_TRUE(outbox.Oldest(waiting, error));
  EXPECT_EQ(waiting.runKey, key);
  EXPECT_EQ(waiting.payload, QByteArray("ended"));
  // A second enqueue under the same run key keeps the pending count at one entry.
  ASSERT_TRUE(outbox.Enqueue({0, key, QStringLiteral("gong"), QStringLiteral("Line"), "again"}, error));
  qint64 pending = 0;
  ASSERT_TRUE(outbox.Pending(pending, error));
  EXPECT_EQ(pending, 1);
}

TEST(StoredSteps, RoundTripAndRefuseShortInput) {
  const GoNgStep gong{3, 12.5, true, 4, 1.25, -0.5, 0.3};
  QByteArray bytes;
  AppendStoredGoNgStep(bytes, gong);
  ASSERT_EQ(bytes.size(), kStoredGoNgStepSize);
  // Bytes 1 to 7 must be zero, and bytes 16 and 17 must read 1 and 4, which pins the stored layout
  // byte by byte.
  EXPECT_EQ(bytes.mid(1, 7), QByteArray(7, '\0'));
  EXPECT_EQ(bytes.at(16), 1);
  EXPECT_EQ(bytes.at(17), 4);
  bytes[20] = 'x';  // reserved bytes are ignored on reading
  ByteReader gongIn(bytes);
  GoNgStep readGong;
  ASSERT_TRUE(ReadStoredGoNgStep(gongIn, readGong));
  EXPECT_EQ(readGong, gong);

  const DischargeStep discharge{2.5, 3600};
  QByteArray dischargeBytes;
  AppendStoredDischargeStep(dischargeBytes, discharge);
  ASSERT_EQ(dischargeBytes.size(), kStoredDischargeStepSize);
  ByteReader dischargeIn(dischargeBytes);
  DischargeStep readDischarge;
  ASSERT_TRUE(ReadStoredDischargeStep(dischargeIn, readDischarge));
  EXPECT_EQ(readDischarge, discharge);

  // One byte short of a full step: the read must fail and leave the target equal to a
  // default-constructed step.
  const QByteArray shortBytes = bytes.left(kStoredGoNgStepSize - 1);
  ByteReader shortIn(shortBytes);
  GoNgStep untouched;
  EXPECT_FALSE(ReadStoredGoNgStep(shortIn, untouched));
  EXPECT_EQ(untouched, GoNgStep{});
}

}  // namespace
}  // namespace veldar
