/*
 * Checks the built-in load model table, the parser for model tables written as text, and how a
 * serial becomes a bar code. `ParseModelTable` must skip comments, blank lines, indentation and
 * CRLF endings. It must reject a malformed row with `std::invalid_argument` whose message names
 * the line. `BarCodeFor` pads a serial with '0' to 19 characters.
 */
#include "sim/model_catalog.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

TEST(ModelCatalog, BuiltInTableIsUsable) {
  const auto& models = loadsim::BuiltInModels();
  // The table must have at least three models with unique five-character codes. At least one model
  // must report a different code, and at least one default serial must give bar code characters
  // "002".
  ASSERT_GE(models.size(), 3u);
  std::set<std::string> codes;
  bool hasVariant = false;
  bool hasBarCode002 = false;
  for (const loadsim::LoadModel& m : models) {
    EXPECT_EQ(m.code.size(), 5u);
    EXPECT_TRUE(codes.insert(m.code).second) << "duplicate " << m.code;
    hasVariant |= m.reportedCode != m.code;
    // `substr(3, 3)` takes the fourth to sixth characters of the bar code built from the default
    // serial numbered 1.
    hasBarCode002 |= loadsim::BarCodeFor(loadsim::DefaultSerial(m, 1)).substr(3, 3) == "002";
  }
  EXPECT_TRUE(hasVariant) << "some model reports a variant code";
  EXPECT_TRUE(hasBarCode002) << "some model has bar code characters 4 to 6 equal to 002";
  // The lowercase "vl150" finds the first entry, so the lookup ignores case.
  EXPECT_EQ(loadsim::FindBuiltInModel("vl150"), &models.front());
  EXPECT_EQ(loadsim::FindBuiltInModel("NOPE1"), nullptr);
}

TEST(ModelCatalog, ParsesRowsAndSkipsComments) {
  // Each row has twelve columns. Column eight is the minimum resistance, and column ten is the
  // version, where "3.04" gives major 3 and minor 4. Column eleven is the serial prefix, and
  // column twelve is the reported code, where "-" means the code itself.
  const auto models = loadsim::ParseModelTable(
      "# header\n\n  ABCDE 60 10 200 0.1 0.01 1 0.5 2 3.04 XY -\r\nFGHIJ 80 5 100 0 0 0 1 3 0.09 ZZ9 QRSTU\n");
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0].code, "ABCDE");
  EXPECT_EQ(models[0].reportedCode, "ABCDE");
  EXPECT_DOUBLE_EQ(models[0].minResistance, 0.5);
  EXPECT_EQ(models[0].versionMajor, 3);
  EXPECT_EQ(models[0].versionMinor, 4);
  EXPECT_EQ(models[1].reportedCode, "QRSTU");
  // Prefix "ZZ9" followed by 42 padded with zeros to ten characters gives "ZZ90000042".
  EXPECT_EQ(loadsim::DefaultSerial(models[1], 42), "ZZ90000042");
}

TEST(ModelCatalog, RejectsMalformedRowsNamingTheLine) {
  // Each text is parsed on its own. The last one has no model rows at all and must still be
  // rejected.
  const char* bad[] = {
      "ABCD 60 10 200 0 0 0 0.5 2 1.0 XY -",          // code too short
      "ABCDE 60 10 200 0 0 0 0.5 2 1.0 XY",           // missing column
      "ABCDE 60 10 200 0 0 0 0.5 2 1.0 XY - extra",   // extra column
      "ABCDE 60 ten 200 0 0 0 0.5 2 1.0 XY -",        // not a number
      "ABCDE 60 10 200 0 0 0 0 2 1.0 XY -",           // no minimum resistance
      "ABCDE 60 10 200 0 0 0 0.5 2 1.100 XY -",       // version minor above 99
      "ABCDE 60 10 200 0 0 0 0.5 2 1.0 ABCDEFGHIJ -", // prefix leaves no digit
      "# only a comment",
  };
  for (const char* text : bad) EXPECT_THROW(loadsim::ParseModelTable(text), std::invalid_argument) << text;
  try {
    loadsim::ParseModelTable("# c\nABCDE 1 1 1 0 0 0 1 2 1.0 X -\nbad\n");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
  }
}

TEST(ModelCatalog, BarCodeIsSerialPaddedToNineteen) {
  EXPECT_EQ(loadsim::BarCodeFor("VMB0020004"), "VMB0020004000000000");
  // An empty serial gives nineteen '0' characters.
  EXPECT_EQ(loadsim::BarCodeFor(""), std::string(19, '0'));
}

}  // namespace
