// The knob steps and maxima file that the shipped Config.dat is made from: what it sets, and the
// mistakes that stop the build rather than ship a configuration with a mode left at zero.
#include "tools/datagen/config_defaults.h"

#include <gtest/gtest.h>

namespace {

using veldar::StepKind;

// The text mixes a comment line, a blank line, leading spaces, a tab and trailing spaces, so the
// reader must skip those lines and split rows on any whitespace. Row to index, traced from the
// checks: CC is 0 (wheel 0.1), CV is 1 (page 2), CW is 2 (arrow 0.1) and CR is 3 (maximum 4000).
TEST(ConfigDefaults, SetsEveryModesStepsAndMaximumAndKeepsTheRest) {
  veldar::ConfigFile config = veldar::DefaultConfig();
  QString error;
  ASSERT_TRUE(datagen::ApplyConfigDefaults(QStringLiteral("# mode arrow page wheel maximum\n"
                                                          "CR 0.1 100 1 4000\n"
                                                          "CC 0.01 1 0.1 0\n\n"
                                                          "CV 0.02 2 0.2 0\n"
                                                          "  CW\t0.1 10 1 0  \n"),
                                           config, error))
      << error.toStdString();
  EXPECT_EQ(config.record.step(3, StepKind::Maximum), 4000.0);
  EXPECT_EQ(config.record.step(1, StepKind::KeyPage), 2.0);
  EXPECT_EQ(config.record.step(0, StepKind::MouseWheel), 0.1);
  EXPECT_EQ(config.record.step(2, StepKind::KeyArrow), 0.1);
  // Neither the baud rate nor the single-port flag appears in the text, so these show that fields
  // outside the steps keep their DefaultConfig values.
  EXPECT_EQ(config.record.baudRate(), 9600);  // the rest stays as it was
  EXPECT_TRUE(config.record.singlePortMode());
}

TEST(ConfigDefaults, RefusesIncompleteOrMistypedRowsAndChangesNothing) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"CC 0.01 1 0.1 0\nCV 0.01 1 0.1 0\nCW 0.1 10 1 0\n", "no row for CR"},
      {"CC 0.01 1 0.1\n", "line 1: expected CC, CV, CW or CR and four numbers not below 0"},
      {"CX 0.01 1 0.1 0\n", "line 1: expected CC, CV, CW or CR and four numbers not below 0"},
      {"# c\nCC 0.01 one 0.1 0\n", "line 2: expected CC, CV, CW or CR and four numbers not below 0"},
      {"CC 0.01 1 -0.1 0\n", "line 1: expected CC, CV, CW or CR and four numbers not below 0"},
      {"CC 0.01 1 0.1 0\nCC 0.02 1 0.1 0\n", "line 2: a second row for CC"},
  };
  for (const auto& c : cases) {
    veldar::ConfigFile config = veldar::DefaultConfig();
    // Each case starts from a fresh default and compares the raw record bytes. A refusal must
    // change nothing, even when earlier rows were valid, as in the duplicate CC whose first row
    // parsed.
    const QByteArray before = config.record.raw();
    QString error;
    EXPECT_FALSE(datagen::ApplyConfigDefaults(QString::fromLatin1(c.text), config, error)) << c.text;
    EXPECT_EQ(error.toStdString(), c.error) << c.text;
    EXPECT_EQ(config.record.raw(), before) << c.text;
  }
}

}  // namespace
