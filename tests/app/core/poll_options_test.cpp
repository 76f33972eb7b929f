// The polling options file: what is stored is read back, a missing file or key gives the defaults,
// and Config.dat beside it keeps every byte.
#include "app/core/config_record.h"
#include "app/core/poll_options.h"
#include "tests/app/core/temp_data_dir.h"

#include <gtest/gtest.h>

namespace veldar {
namespace {

// Each case writes `stored` and expects `readBack`; the last two show that the spacing comes back
// clamped to 0..kMaximumMinimumSpacingMs, so kMaximumMinimumSpacingMs + 1 reads as the maximum and
// -5 reads as 0, while the flags pass through unchanged.
TEST(PollOptionsTest, StoredOptionsAreReadBackAndConfigDatKeepsItsBytes) {
  struct Case {
    PollOptions stored;
    PollOptions readBack;
  } cases[] = {
      {{false, false, kDefaultMinimumSpacingMs}, {false, false, kDefaultMinimumSpacingMs}},
      {{true, false, 0}, {true, false, 0}},
      {{false, true, 25}, {false, true, 25}},
      {{true, true, kMaximumMinimumSpacingMs}, {true, true, kMaximumMinimumSpacingMs}},
      {{true, true, kMaximumMinimumSpacingMs + 1}, {true, true, kMaximumMinimumSpacingMs}},
      {{true, true, -5}, {true, true, 0}},
  };
  testsupport::TempDataDir dir;
  QString error;
  // Config.dat is written and snapshotted before the loop so that each options write can be
  // checked against the same bytes.
  ASSERT_TRUE(WriteConfigFile(dir.file(QStringLiteral("Config.dat")), DefaultConfig(), error)) << error.toStdString();
  const QByteArray configBytes = dir.read(QStringLiteral("Config.dat"));
  const QString path = dir.file(PollOptionsFileName());
  for (const Case& c : cases) {
    ASSERT_TRUE(WritePollOptions(path, c.stored));
    // The stored spacing is streamed so that a failure shows which case broke.
    EXPECT_EQ(ReadPollOptions(path), c.readBack) << c.stored.minimumSpacingMs;
    // Checked after every write, so no case may touch the neighbouring Config.dat.
    EXPECT_EQ(dir.read(QStringLiteral("Config.dat")), configBytes);
  }
}

TEST(PollOptionsTest, AMissingFileOrKeyGivesTheDefaults) {
  testsupport::TempDataDir dir;
  // No file at all gives a value-initialised PollOptions.
  EXPECT_EQ(ReadPollOptions(dir.file(PollOptionsFileName())), PollOptions{});
  // FastFraming is absent and MinimumSpacingMs is not a number, so both fall back separately: the
  // flag to false and the spacing to kDefaultMinimumSpacingMs, not to 0.
  dir.write(PollOptionsFileName(), "[Polling]\nFastPolling=true\nMinimumSpacingMs=fast\n");
  const PollOptions partial = ReadPollOptions(dir.file(PollOptionsFileName()));
  EXPECT_FALSE(partial.fastFraming);
  EXPECT_TRUE(partial.fastPolling);
  EXPECT_EQ(partial.minimumSpacingMs, kDefaultMinimumSpacingMs);
}

}  // namespace
}  // namespace veldar
