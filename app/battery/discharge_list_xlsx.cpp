/*
 * Reads and writes a discharge list kept as an .xlsx workbook. Reading opens the zip with minizip
 * and reads the shared-strings part, if there is one, and then the first worksheet, each limited
 * in size. Both are parsed with QXmlStreamReader, refusing any DTD, and only columns A and B are
 * kept, by row number. The list is the rows from row 2 up to the first absent row or the first
 * empty column A. Writing builds the workbook with libxlsxwriter in a temporary file next to the
 * target and then renames it over the target.
 */
#include "app/battery/discharge_list_xlsx.h"
#include "app/core/text_helpers.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <minizip/unzip.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <memory>

namespace veldar {

namespace {

// Far beyond any list: a larger part of the workbook is refused unread.
constexpr qint64 kMaxPartBytes = 8 * 1024 * 1024;
// The shared-string table and the worksheet are refused when they exceed these counts.
constexpr int kMaxSharedStrings = 100000;
constexpr int kMaxRows = 10000;

// The zip is closed whenever the Zip handle goes out of scope, on every return path.
struct ZipCloser {
  void operator()(void* zip) const { unzClose(zip); }
};
using Zip = std::unique_ptr<void, ZipCloser>;

// The part `name` of the workbook; nothing when it is missing (`missing` set) or unreadable.
std::optional<QByteArray> ReadPart(unzFile zip, const char* name, bool& missing, QString& error) {
  missing = false;
  // The last argument of 1 asks for a case-sensitive match of the part name.
  if (unzLocateFile(zip, name, 1) != UNZ_OK) {
    missing = true;
    return std::nullopt;
  }
  unz_file_info64 info{};
  // The size the entry claims is checked before anything is decompressed, so a part that admits to
  // being too large is refused at once.
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      info.uncompressed_size > static_cast<ZPOS64_T>(kMaxPartBytes)) {
    error = QStringLiteral("The workbook part %1 is damaged or too large.").arg(QString::fromLatin1(name));
    return std::nullopt;
  }
  if (unzOpenCurrentFile(zip) != UNZ_OK) {
    error = QStringLiteral("The workbook part %1 cannot be read.").arg(QString::fromLatin1(name));
    return std::nullopt;
  }
  QByteArray bytes;
  char buffer[16384];
  int got = 0;
  // The stored size is not trusted: reading stops at the limit whatever the entry claims.
  while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0 && bytes.size() <= kMaxPartBytes)
    bytes.append(buffer, got);
  // Because the limit is checked before each append, `bytes` can pass it by at most one buffer;
  // the check below then rejects it.
  const int closed = unzCloseCurrentFile(zip);
  // A negative `got` is a read error; zero is a normal end.
  if (got < 0 || closed != UNZ_OK || bytes.size() > kMaxPartBytes) {
    error = QStringLiteral("The workbook part %1 is damaged or too large.").arg(QString::fromLatin1(name));
    return std::nullopt;
  }
  return bytes;
}

// Workbooks never carry a document type declaration; one is refused, and with it every entity.
bool RefuseDtd(const QXmlStreamReader& reader, QString& error) {
  if (reader.tokenType() != QXmlStreamReader::DTD) return false;
  error = QStringLiteral("The workbook holds a document type declaration, which a workbook never needs.");
  return true;
}

// The text of every shared string, runs joined.
std::optional<QStringList> SharedStrings(const QByteArray& xml, QString& error) {
  QStringList strings;
  QXmlStreamReader reader(xml);
  QString current;
  bool inItem = false;
  while (!reader.atEnd()) {
    reader.readNext();
    if (RefuseDtd(reader, error)) return std::nullopt;
    // `si` starts a string and every `t` met before its end is appended, so the runs of rich text
    // are joined into one string.
    if (reader.isStartElement() && reader.name() == QLatin1String("si")) {
      inItem = true;
      current.clear();
    } else if (reader.isStartElement() && reader.name() == QLatin1String("t") && inItem) {
      current += reader.readElementText(QXmlStreamReader::SkipChildElements);
    } else if (reader.isEndElement() && reader.name() == QLatin1String("si")) {
      inItem = false;
      // The count is checked before each push, so the table never holds more than
      // kMaxSharedStrings entries.
      if (strings.size() >= kMaxSharedStrings) {
        error = QStringLiteral("The workbook holds too many texts for a discharge list.");
        return std::nullopt;
      }
      strings.push_back(current);
    }
  }
  if (reader.hasError()) {
    error = QStringLiteral("The workbook's texts are damaged: %1").arg(reader.errorString());
    return std::nullopt;
  }
  return strings;
}

// Column index of a cell reference such as "B12" (0 for A), or -1.
int ColumnOf(QStringView reference) {
  // For example, "B12" gives 2 for B, stops at the digit and returns 1, while "AA3" gives 1*26+1 =
  // 27 and returns 26. A lowercase or missing letter leaves `letters` at 0 and gives -1.
  int column = 0;
  int letters = 0;
  for (QChar c : reference) {
    if (c < QLatin1Char('A') || c > QLatin1Char('Z')) break;
    if (++letters > 3) return -1;
    column = column * 26 + (c.unicode() - 'A' + 1);
  }
  return letters == 0 ? -1 : column - 1;
}

QString CellText(const QString& type, const QString& value, const QString& inlineText, const QStringList& shared,
                 bool& bad) {
  if (type == QLatin1String("inlineStr")) return inlineText;
  if (type == QLatin1String("s")) {
    bool ok = false;
    const int index = value.toInt(&ok);
    // An index outside the table sets `bad`, and SheetCells then fails the whole sheet.
    if (!ok || index < 0 || index >= shared.size()) {
      bad = true;
      return {};
    }
    return shared[index];
  }
  if (type.isEmpty() || type == QLatin1String("n")) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A number is written again through FormatDecimal; text that doesn't parse as a number is kept
    // as it is.
    return ok ? FormatDecimal(number) : value;
  }
  return value;  // "str", "b", "e": the stored text
}

// Columns A and B of every row, by row number (1-based).
std::optional<QMap<int, QStringList>> SheetCells(const QByteArray& xml, const QStringList& shared, QString& error) {
  QMap<int, QStringList> rows;
  QXmlStreamReader reader(xml);
  int rowNumber = 0;
  while (!reader.atEnd()) {
    reader.readNext();
    if (RefuseDtd(reader, error)) return std::nullopt;
    if (!reader.isStartElement()) continue;
    if (reader.name() == QLatin1String("row")) {
      bool ok = false;
      const int r = reader.attributes().value(QLatin1String("r")).toInt(&ok);
      // A row without a readable r attribute takes the number after the previous row.
      rowNumber = ok ? r : rowNumber + 1;
      // The limit is one more than kMaxRows because row 1 holds the titles.
      if (rowNumber < 1 || rowNumber > kMaxRows + 1) {
        error = QStringLiteral("The sheet has more rows than a discharge list can hold.");
        return std::nullopt;
      }
    } else if (reader.name() == QLatin1String("c")) {
      const int column = ColumnOf(reader.attributes().value(QLatin1String("r")));
      const QString type = reader.attributes().value(QLatin1String("t")).toString();
      QString value, inlineText;
      // Reads the cell's children: `v` gives the value, and an `is` inline string joins its `t`
      // texts and those of its runs; every other element is skipped whole.
      while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("v")) {
          value = reader.readElementText();
        } else if (reader.name() == QLatin1String("is")) {
          while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("t")) inlineText += reader.readElementText(QXmlStreamReader::SkipChildElements);
            else if (reader.name() == QLatin1String("r")) {
              while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("t")) inlineText += reader.readElementText();
                else reader.skipCurrentElement();
              }
            } else reader.skipCurrentElement();
          }
        } else {
          reader.skipCurrentElement();
        }
      }
      // Cells outside A and B are dropped here, and so are cells with an unreadable reference, for
      // which ColumnOf gave -1.
      if (column != 0 && column != 1) continue;
      bool bad = false;
      const QString text = CellText(type, value, inlineText, shared, bad);
      if (bad) {
        error = QStringLiteral("The sheet refers to a text the workbook does not hold.");
        return std::nullopt;
      }
      // A row gets two empty texts at its first cell, so a column that is absent reads as empty.
      QStringList& row = rows[rowNumber];
      if (row.size() < 2) row = {QString(), QString()};
      row[column] = text;
    }
  }
  if (reader.hasError()) {
    error = QStringLiteral("The sheet is damaged: %1").arg(reader.errorString());
    return std::nullopt;
  }
  return rows;
}

}  // namespace

std::optional<QVector<QStringList>> ReadDischargeListXlsx(const QString& path, QString& error) {
  const Zip zip(unzOpen64(QFile::encodeName(path).constData()));
  if (!zip) {
    error = QStringLiteral("%1 is not a spreadsheet workbook (.xlsx).").arg(QFileInfo(path).fileName());
    return std::nullopt;
  }
  bool missing = false;
  QStringList shared;
  // A workbook without shared strings leaves the table empty; a shared-strings part that exists
  // but can't be read fails the whole call.
  if (const auto strings = ReadPart(zip.get(), "xl/sharedStrings.xml", missing, error)) {
    const auto parsed = SharedStrings(*strings, error);
    if (!parsed) return std::nullopt;
    shared = *parsed;
  } else if (!missing) {
    return std::nullopt;
  }
  const auto sheet = ReadPart(zip.get(), "xl/worksheets/sheet1.xml", missing, error);
  if (!sheet) {
    // If the part is present but unreadable, the error already set by ReadPart stands.
    if (missing) error = QStringLiteral("%1 has no first worksheet.").arg(QFileInfo(path).fileName());
    return std::nullopt;
  }
  const auto cells = SheetCells(*sheet, shared, error);
  if (!cells) return std::nullopt;
  QVector<QStringList> rows;
  // Row 1 holds the titles, so the list starts at 2. For example, with rows 2, 3 and 5 present,
  // only rows 2 and 3 are returned. Each stored row has two entries, so at(0) is always present.
  for (int r = 2; cells->contains(r) && !cells->value(r).at(0).isEmpty(); ++r) rows.push_back(cells->value(r));
  return rows;
}

bool WriteDischargeListXlsx(const QString& path, const QString& durationTitle, const QString& currentTitle,
                            const QVector<DischargeStep>& steps, QString& error) {
  // The temporary file sits beside the target, so the rename stays within one directory.
  QTemporaryFile temporary(path + QStringLiteral(".XXXXXX"));
  if (!temporary.open()) {
    error = QStringLiteral("Cannot write %1: %2").arg(path, temporary.errorString());
    return false;
  }
  // The file is closed so that libxlsxwriter can write it by name; QTemporaryFile still removes it
  // on every early return.
  temporary.close();
  const QByteArray name = QFile::encodeName(temporary.fileName());
  lxw_workbook* workbook = workbook_new(name.constData());
  if (!workbook) {
    error = QStringLiteral("Cannot write %1.").arg(path);
    return false;
  }
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
  // Row and column indexes start at 0, so the titles fill the first row and step i goes in row i +
  // 1.
  worksheet_write_string(sheet, 0, 0, durationTitle.toUtf8().constData(), nullptr);
  worksheet_write_string(sheet, 0, 1, currentTitle.toUtf8().constData(), nullptr);
  for (int i = 0; i < steps.size(); ++i) {
    worksheet_write_number(sheet, static_cast<lxw_row_t>(i + 1), 0, steps[i].Duration, nullptr);
    worksheet_write_number(sheet, static_cast<lxw_row_t>(i + 1), 1, steps[i].Current, nullptr);
  }
  // workbook_close writes the file and frees the workbook, including when it reports an error.
  const lxw_error result = workbook_close(workbook);
  if (result != LXW_NO_ERROR) {
    error = QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLatin1(lxw_strerror(result)));
    return false;
  }
  if (std::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
    error = QStringLiteral("Cannot replace %1.").arg(path);
    return false;
  }
  // After the rename the temporary name no longer exists, so automatic removal is turned off
  // before the destructor runs.
  temporary.setAutoRemove(false);
  return true;
}

}  // namespace veldar
