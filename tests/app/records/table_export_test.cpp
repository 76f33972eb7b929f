// The records tables written out: tab text with CR LF lines, CSV read back by an independent CSV
// reader (texts a spreadsheet would run as formulas neutralised), and an XLSX workbook opened as the
// zip of XML parts it is, whose cells must come back as numbers and dates, not as text, whose
// overlong texts are cut with a note, and whose file gets the permissions of any new file.
#include "app/records/table_export.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <unzip.h>

#include <functional>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veldar {
namespace {

using Kind = ExportColumn::Kind;

// Two records of mixed kinds, one text holding a comma, a quote and a tab.
ExportTable TwoRecords() {
  ExportTable table;
  table.columns = {{QStringLiteral("Mode"), Kind::Text},
                   {QStringLiteral("Setting"), Kind::Number},
                   {QStringLiteral("CurrentDate"), Kind::Date},
                   {QStringLiteral("CurrentTime"), Kind::Time},
                   {QStringLiteral("Serial"), Kind::Text}};
  table.rows = {{QStringLiteral("CV"), 1.25, QDate(2026, 12, 12), QTime(20, 30, 15), QStringLiteral("SN \"7\", A\tB")},
                {QStringLiteral("CC"), 0.5, QDate(2026, 12, 13), QTime(6, 0, 0), QVariant()}};
  return table;
}

TEST(TableExport, TabTextHasAHeaderAndOneCrLfLinePerRecord) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QString error;
  ASSERT_TRUE(WriteTabText(TwoRecords(), buffer, error)) << error.toStdString();
  const QByteArray text = buffer.data();
  EXPECT_EQ(text.count("\r\n"), 3);
  EXPECT_EQ(text.count('\n'), 3);  // no bare line feeds
  const QList<QByteArray> lines = text.split('\n');
  EXPECT_EQ(lines[0], "Mode\tSetting\tCurrentDate\tCurrentTime\tSerial\r");
  EXPECT_EQ(lines[1], "CV\t1.25\t2026-12-12\t20:30:15\tSN \"7\", A B\r");
  EXPECT_EQ(lines[2], "CC\t0.5\t2026-12-13\t06:00:00\t\r");
}

TEST(TableExport, CsvReadsBackThroughAnIndependentReader) {
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  if (python.isEmpty()) GTEST_SKIP() << "no python3 for its csv reader";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("two.csv"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  QString error;
  ASSERT_TRUE(WriteCsv(TwoRecords(), file, error)) << error.toStdString();
  file.close();
  QProcess reader;
  reader.start(python, {QStringLiteral("-c"),
                        QStringLiteral("import csv,sys,json; print(json.dumps(list(csv.reader(open(sys.argv[1], "
                                       "newline='', encoding='utf-8'), strict=True))))"),
                        path});
  ASSERT_TRUE(reader.waitForFinished(60000));
  ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  EXPECT_EQ(reader.readAllStandardOutput().trimmed(),
            R"([["Mode", "Setting", "CurrentDate", "CurrentTime", "Serial"], )"
            R"(["CV", "1.25", "2026-12-12", "20:30:15", "SN \"7\", A\tB"], )"
            R"(["CC", "0.5", "2026-12-13", "06:00:00", ""]])");
}

// One part of a zip file, or empty when it is missing.
QByteArray ZipPart(const QString& zipPath, const char* part) {
  unzFile zip = unzOpen64(QFile::encodeName(zipPath).constData());
  if (!zip) return {};
  QByteArray bytes;
  if (unzLocateFile(zip, part, 0) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
    char chunk[4096];
    int read = 0;
    while ((read = unzReadCurrentFile(zip, chunk, sizeof chunk)) > 0) bytes.append(chunk, read);
    unzCloseCurrentFile(zip);
  }
  unzClose(zip);
  return bytes;
}

struct Cell {
  QString type;   // the t attribute: empty for numbers (and dates, which are styled numbers)
  QString style;  // the s attribute
  QString value;
};

QMap<QString, Cell> SheetCells(const QByteArray& xml) {
  QMap<QString, Cell> cells;
  QXmlStreamReader reader(xml);
  QString current;
  while (!reader.atEnd()) {
    reader.readNext();
    if (!reader.isStartElement()) continue;
    if (reader.name() == u"c") {
      current = reader.attributes().value(QStringLiteral("r")).toString();
      cells[current] = {reader.attributes().value(QStringLiteral("t")).toString(), reader.attributes().value(QStringLiteral("s")).toString(), {}};
    } else if (reader.name() == u"v" || reader.name() == u"t") {  // a value, or an inline text
      cells[current].value = reader.readElementText();
    }
  }
  return cells;
}

TEST(TableExport, XlsxCellsAreNumbersAndDatesUnderAFrozenHeader) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("two.xlsx"));
  QFile::remove(path);
  {
    QFile earlier(path);  // an earlier export is replaced whole
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("old");
  }
  QString error;
  ASSERT_TRUE(WriteXlsx(TwoRecords(), QStringLiteral("GoNG0"), path, error)) << error.toStdString();
  const QByteArray sheet = ZipPart(path, "xl/worksheets/sheet1.xml");
  ASSERT_FALSE(sheet.isEmpty());
  EXPECT_TRUE(sheet.contains("<pane ySplit=\"1\""));
  const QMap<QString, Cell> cells = SheetCells(sheet);
  EXPECT_TRUE(cells["A1"].type == "s" || cells["A1"].type == "inlineStr");  // the header is text
  EXPECT_EQ(cells["A1"].value, QStringLiteral("Mode"));
  EXPECT_EQ(cells["B2"].type, "");
  EXPECT_DOUBLE_EQ(cells["B2"].value.toDouble(), 1.25);
  // 2026-12-12 is day 46368 after the workbook epoch 1899-12-30; 06:00 is a quarter day.
  EXPECT_EQ(cells["C2"].type, "");
  EXPECT_DOUBLE_EQ(cells["C2"].value.toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 12))));
  EXPECT_FALSE(cells["C2"].style.isEmpty());
  EXPECT_DOUBLE_EQ(cells["D3"].value.toDouble(), 0.25);
  EXPECT_FALSE(cells["D3"].style.isEmpty());
  EXPECT_FALSE(cells.contains("E3"));  // an empty value stays an empty cell
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("two.xlsx")});  // no leftovers

  EXPECT_FALSE(WriteXlsx(TwoRecords(), QStringLiteral("x"), dir.filePath(QStringLiteral("missing/x.xlsx")), error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(TableExport, XlsxCutsOverlongTextsAndGetsTheModeOfAnyNewFile) {
  QTemporaryDir dir;
  ExportTable table;
  table.columns = {{QStringLiteral("Serial"), Kind::Text}};
  table.rows = {{QString(40000, u'7')}, {QStringLiteral("short")}};
  const QString path = dir.filePath(QStringLiteral("long.xlsx"));
  QString error;
  ASSERT_TRUE(WriteXlsx(table, QStringLiteral("Long"), path, error)) << error.toStdString();
  const QMap<QString, Cell> cells = SheetCells(ZipPart(path, "xl/worksheets/sheet1.xml"));
  ASSERT_TRUE(cells.contains("A2"));
  EXPECT_LE(cells["A2"].value.size(), kMaxXlsxText);
  EXPECT_TRUE(cells["A2"].value.startsWith(QStringLiteral("7777")));
  EXPECT_TRUE(cells["A2"].value.endsWith(QStringLiteral("[cut: 40000 characters]")));
  EXPECT_EQ(cells["A3"].value, QStringLiteral("short"));
  // The same permissions as a file any export writes anew.
  QFile plain(dir.filePath(QStringLiteral("plain.txt")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  EXPECT_EQ(QFile::permissions(path), QFile::permissions(plain.fileName()));
}

// `count` rows of one number column, each its own row number from 1.
class CountingRows : public ExportRows {
 public:
  explicit CountingRows(qint64 count) : count_(count) {}
  QVector<ExportColumn> columns() const override { return {{QStringLiteral("N"), Kind::Number}}; }
  bool next(QVector<QVariant>& row) override {
    if (at_ >= count_) return false;
    row = {double(++at_)};
    return true;
  }

 private:
  qint64 count_;
  qint64 at_ = 0;
};

// The <row r="..."> of the last row of a worksheet and the value of its first cell.
std::pair<QByteArray, QByteArray> LastRow(const QByteArray& sheet) {
  const qsizetype row = sheet.lastIndexOf("<row r=\"");
  if (row < 0) return {};
  const qsizetype number = row + 8, value = sheet.indexOf("<v>", row) + 3;
  return {sheet.mid(number, sheet.indexOf('"', number) - number), sheet.mid(value, sheet.indexOf("</v>", value) - value)};
}

TEST(TableExport, XlsxRowsBeyondOneSheetGoOnIntoFurtherSheetsNoneDropped) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.xlsx"));
  CountingRows rows(qint64(kXlsxSheetRows) + 2);
  QString error;
  ASSERT_TRUE(WriteXlsx(rows, QStringLiteral("Battery records of a long run"), path, error)) << error.toStdString();
  const QByteArray workbook = ZipPart(path, "xl/workbook.xml");
  EXPECT_TRUE(workbook.contains("name=\"Battery records of a long run\"")) << workbook.toStdString();
  EXPECT_TRUE(workbook.contains("name=\"Battery records of a long r (2)\"")) << workbook.toStdString();
  // The first sheet full to the format's last row, the second with the header and the two rows left.
  EXPECT_EQ(LastRow(ZipPart(path, "xl/worksheets/sheet1.xml")), std::make_pair(QByteArray("1048576"), QByteArray("1048575")));
  const QMap<QString, Cell> second = SheetCells(ZipPart(path, "xl/worksheets/sheet2.xml"));
  EXPECT_EQ(second["A1"].value, QStringLiteral("N"));
  EXPECT_EQ(second["A2"].value, QStringLiteral("1048576"));
  EXPECT_EQ(second["A3"].value, QStringLiteral("1048577"));
  EXPECT_FALSE(second.contains("A4"));
}

// Runs `write` in a child process with `folder` a file system of 64 KiB of its own; the child's
// status: 0 when `write` held, 77 when no such file system can be made here.
int OnFullDisk(const QString& folder, const std::function<bool(const QString&)>& write) {
  const pid_t child = fork();
  if (child == 0) {
    const bool ownMounts = unshare(CLONE_NEWNS) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
    if (!ownMounts || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
      _exit(77);
    _exit(write(folder) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

TEST(TableExport, AFullDiskFailsEveryExportAndLeavesNothingBehind) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    std::function<bool(CountingRows&, const QString&, QString&)> write;
  } cases[] = {
      {"xlsx", [](CountingRows& rows, const QString& path, QString& error) { return WriteXlsx(rows, QStringLiteral("N"), path, error); }},
      {"txt",
       [](CountingRows& rows, const QString& path, QString& error) {
         QSaveFile file(path);
         const bool written = file.open(QIODevice::WriteOnly) && WriteTabText(rows, file, error) && file.commit();
         if (!written && error.isEmpty()) error = file.errorString();
         return written;
       }},
  };
  for (const Case& c : cases) {
    const int status = OnFullDisk(dir.path(), [&](const QString& folder) {
      CountingRows rows(200000);  // megabytes, whatever the format's compression
      QString error;
      const bool written = c.write(rows, QDir(folder).filePath(QStringLiteral("out.") + QLatin1String(c.name)), error);
      std::fprintf(stderr, "%s: %s, \"%s\", left %s\n", c.name, written ? "written" : "failed", qPrintable(error),
                   qPrintable(QDir(folder).entryList(QDir::Files).join(QLatin1Char(' '))));
      return !written && !error.isEmpty() && QDir(folder).entryList(QDir::Files).isEmpty();
    });
    if (status == 77) GTEST_SKIP() << "no file system of its own can be mounted here";
    EXPECT_EQ(status, 0) << c.name;
  }
}

TEST(TableExport, CsvNeutralisesTextsThatASpreadsheetWouldRun) {
  ExportTable table;
  table.columns = {{QStringLiteral("Serial"), Kind::Text}, {QStringLiteral("Setting"), Kind::Number}};
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+1", "\"'+1\""},
      {"-2", "\"'-2\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\tx", "\"'\tx\""},
      {"SN-7", "SN-7"},
  };
  for (const auto& c : cases) {
    table.rows = {{QString::fromUtf8(c.text), -1.5}};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    ASSERT_TRUE(WriteCsv(table, buffer, error));
    EXPECT_EQ(buffer.data().split('\n').value(1), QByteArray(c.written) + ",-1.5\r") << c.text;  // numbers stay numbers
  }
}

}  // namespace
}  // namespace veldar
