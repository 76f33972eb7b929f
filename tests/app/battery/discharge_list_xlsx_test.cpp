// The discharge list through a real workbook file: written and read back, and hostile files refused.
#include "app/battery/discharge_list_xlsx.h"
#include "app/core/text_helpers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <minizip/zip.h>

namespace veldar {
namespace {

// A zip file at `path` holding the given parts.
void WriteZip(const QString& path, const std::vector<std::pair<const char*, QByteArray>>& parts) {
  // A failed ASSERT inside this void helper returns only from the helper, so the calling test goes
  // on with whatever file was left.
  zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, bytes] : parts) {
    // Each part is deflated at level 9 with zip64 headers, with no extra fields and no comment; 20
    // MB of text compresses here to a tiny entry.
    ASSERT_EQ(zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1), ZIP_OK);
    // The size is cast to unsigned, so a single part must stay below that type's range.
    ASSERT_EQ(zipWriteInFileInZip(zip, bytes.constData(), static_cast<unsigned>(bytes.size())), ZIP_OK);
    // Each entry is closed before the next one is opened, and the archive is closed last so its
    // central directory is written.
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
}

// A bare worksheet in the spreadsheetml namespace around the given rows, with no other workbook
// parts.
QByteArray Sheet(const QByteArray& rows) {
  return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<sheetData>" + rows + "</sheetData></worksheet>";
}

TEST(DischargeListXlsx, AWrittenListReadsBackAsTheSameList) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("list.xlsx"));
  // 0.00005 is stored as 5.0000000000000002E-5 in the sheet: it must come back as text the
  // number parser reads as the same value.
  const QVector<DischargeStep> steps = {{1.5, 1500}, {2.25, 0.3}, {10, 3600}, {0.00005, 0.0000833333333333333}};
  QString error;
  ASSERT_TRUE(WriteDischargeListXlsx(path, QStringLiteral("Time"), QStringLiteral("Current"), steps, error))
      << error.toStdString();
  // The header row written from the two captions is not among the rows returned, since their count
  // equals the number of steps.
  const auto rows = ReadDischargeListXlsx(path, error);
  ASSERT_TRUE(rows.has_value()) << error.toStdString();
  ASSERT_EQ(rows->size(), steps.size());
  for (int i = 0; i < steps.size(); ++i) {
    // Column 0 holds the duration and column 1 the current.
    EXPECT_EQ(ParseNumber(rows->at(i).at(0)), steps[i].Duration) << rows->at(i).at(0).toStdString();
    EXPECT_EQ(ParseNumber(rows->at(i).at(1)), steps[i].Current) << rows->at(i).at(1).toStdString();
  }
}

TEST(DischargeListXlsx, ReadsTextCellsAndStopsAtTheFirstEmptyDuration) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("texts.xlsx"));
  // Shared string 2 is rich text in two runs, "2" and "5", read as "25". B2 is an inline string
  // "3". Row 3 has no A cell, so reading stops there and row 4 is never returned. Row 1 holds the
  // captions, read as the header.
  WriteZip(path, {{"xl/sharedStrings.xml",
                   "<sst><si><t>Time</t></si><si><t>Current</t></si><si><r><t>2</t></r><r><t>5</t></r></si></sst>"},
                  {"xl/worksheets/sheet1.xml",
                   Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                         "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>3</t></is></c></row>"
                         "<row r=\"3\"><c r=\"B3\"><v>4</v></c></row>"
                         "<row r=\"4\"><c r=\"A4\"><v>9</v></c><c r=\"B4\"><v>9</v></c></row>")}});
  QString error;
  const auto rows = ReadDischargeListXlsx(path, error);
  ASSERT_TRUE(rows.has_value()) << error.toStdString();
  // Only row 2 survives, as text exactly as stored.
  EXPECT_EQ(*rows, (QVector<QStringList>{{QStringLiteral("25"), QStringLiteral("3")}}));
}

// Every case must both fail and leave a non-empty message.
TEST(DischargeListXlsx, RefusesHostileAndDamagedFilesWithAMessage) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, QByteArray>> parts;  // empty: not a zip at all
  } cases[] = {
      {"not a zip", {}},
      {"no sheet", {{"xl/workbook.xml", "<workbook/>"}}},
      {"broken xml", {{"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row><c r=\"A2\"><v>1</v></sheetData>"}}},
      {"text index out of range", {{"xl/worksheets/sheet1.xml", Sheet("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>7</v></c></row>")}}},
      {"row beyond any list", {{"xl/worksheets/sheet1.xml", Sheet("<row r=\"2000000000\"><c r=\"A1\"><v>1</v></c></row>")}}},
      // 20 MB of zeros compress to a few kilobytes: the part is refused, not inflated.
      {"zip bomb", {{"xl/worksheets/sheet1.xml", QByteArray(20 * 1024 * 1024, '0')}}},
      {"entity expansion", {{"xl/worksheets/sheet1.xml",
                             "<!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                             "<worksheet><sheetData><row r=\"2\"><c r=\"A2\" t=\"str\"><v>&b;</v></c></row></sheetData></worksheet>"}}},
  };
  for (const Case& c : cases) {
    const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".xlsx"));
    // Begins with the zip local-header signature but holds no archive behind it.
    if (c.parts.empty()) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("PK\x03\x04 this is not a workbook");
    } else {
      // The entity case expands to only 100 characters, so its refusal comes from the DOCTYPE
      // itself, not from size.
      WriteZip(path, c.parts);
    }
    QString error;
    // Each case has its own file named after it, so no case reads another's leftovers.
    EXPECT_FALSE(ReadDischargeListXlsx(path, error).has_value()) << c.name;
    EXPECT_FALSE(error.isEmpty()) << c.name;
  }
}

}  // namespace
}  // namespace veldar
