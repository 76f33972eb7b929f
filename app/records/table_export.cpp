/*
 * Turns a typed table into tab-separated text, CSV or an XLSX workbook, reading rows one at a time
 * through ExportRows, so an in-memory ExportTable (wrapped in TableRows) and a streaming source
 * take the same path. Both text formats go through WriteLines. It renders each value with
 * DisplayText and passes it to a per-format field escaper, and for text columns to a second
 * escaper that guards CSV against formulas. The workbook path writes typed cells through
 * libxlsxwriter in constant-memory mode and moves rows past one sheet's capacity into numbered
 * sheets. It builds the file under a temporary name that is renamed over the target only on
 * success.
 */
#include "app/records/table_export.h"
#include "app/core/text_helpers.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTime>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veldar {

namespace {

using Kind = ExportColumn::Kind;

// A value as the text formats show it. Text formats cannot say "number", so numbers keep their
// digits; a tab or a line break inside a text would break the tab-separated layout.
QString DisplayText(const ExportColumn& column, const QVariant& value, bool isoDateTime) {
  // A null value is an empty field in every format, whatever the column's kind.
  if (value.isNull()) return {};
  switch (column.kind) {
    case Kind::Number: {
      bool ok = false;
      const double number = value.toDouble(&ok);
      // A value in a Number column that does not convert falls back to its own text rather than to
      // a zero.
      if (!ok) return value.toString();
      // With decimals 2, 3.14159 gives "3.14"; with -1 the number goes through FormatDecimal
      // instead.
      return column.decimals >= 0 ? QString::number(number, 'f', column.decimals) : FormatDecimal(number);
    }
    case Kind::DateTime:
      // CSV passes isoDateTime and gets a T between date and time; tab text keeps a space there.
      return value.toDateTime().toString(isoDateTime ? QStringLiteral("yyyy-MM-ddTHH:mm:ss")
                                                     : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Kind::Date: return value.toDate().toString(Qt::ISODate);
    case Kind::Time: return ShownTime(value.toTime());
    case Kind::Text: break;
  }
  return value.toString();
}

bool WriteAll(QIODevice& out, const QByteArray& bytes, QString& error) {
  // A short write counts as a failure, not only -1, so a partly written line is never taken for
  // success.
  if (out.write(bytes) == bytes.size()) return true;
  error = QStringLiteral("Cannot write the export: %1").arg(out.errorString());
  return false;
}

QString CsvField(const QString& text) {
  // Only a comma, a quote or a line break forces quoting; any other text goes out as it is.
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
      !text.contains(QLatin1Char('\r')))
    return text;
  QString quoted = text;
  // Inner quotes are doubled: a"b becomes "a""b".
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Texts a spreadsheet would run as a formula, neutralised by a leading apostrophe.
QString CsvText(const QString& text) {
  static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
  // Only text columns reach here; numbers such as -1 go through CsvField and keep their digits as
  // they are.
  if (text.isEmpty() || !kFormulaStarts.contains(text.front())) return CsvField(text);
  // The apostrophe goes inside the quotes, so =SUM(A1) is written as "'=SUM(A1)"; such a field is
  // always quoted, whether or not it holds a comma.
  QString quoted = QLatin1Char('\'') + text;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TabField(const QString& field) {
  QString text = field;
  // The format has no quoting, so tabs and line breaks become spaces: a tab between a and b leaves
  // "a b".
  for (QChar breaking : {QLatin1Char('\t'), QLatin1Char('\r'), QLatin1Char('\n')}) text.replace(breaking, QLatin1Char(' '));
  return text;
}

// Writes the header line and the rows, each field passed through `field`, and each text field first
// through `text`.
bool WriteLines(ExportRows& rows, QIODevice& out, QChar separator, bool isoDateTime, QString (*field)(const QString&),
                QString (*text)(const QString&), QString& error) {
  const QVector<ExportColumn> columns = rows.columns();
  QStringList fields;
  // Header titles pass only through the field escaper, never the text one, so a title never gets
  // an apostrophe.
  for (const ExportColumn& column : columns) fields << field(column.title);
  if (!WriteAll(out, (fields.join(separator) + QStringLiteral("\r\n")).toUtf8(), error)) return false;
  QVector<QVariant> row;
  while (rows.next(row)) {
    fields.clear();
    for (int c = 0; c < columns.size(); ++c) {
      // A row shorter than the columns gets a null, and so an empty field, for each missing cell.
      const QString shown = DisplayText(columns[c], c < row.size() ? row[c] : QVariant(), isoDateTime);
      fields << (columns[c].kind == Kind::Text && text ? text(shown) : field(shown));
    }
    if (!WriteAll(out, (fields.join(separator) + QStringLiteral("\r\n")).toUtf8(), error)) return false;
  }
  // next() returns false both at the end and on failure, so the source's error decides which of
  // the two it was.
  error = rows.error();
  return error.isEmpty();
}

lxw_datetime XlsxDateTime(const ExportColumn& column, const QVariant& value) {
  lxw_datetime cell{};
  // Each kind fills only its own parts: a Time cell leaves the date fields zero, and a Date cell
  // leaves the time fields zero.
  if (column.kind != Kind::Time) {
    const QDate date = column.kind == Kind::Date ? value.toDate() : value.toDateTime().date();
    cell.year = date.year();
    cell.month = date.month();
    cell.day = date.day();
  }
  if (column.kind != Kind::Date) {
    const QTime time = column.kind == Kind::Time ? value.toTime() : value.toDateTime().time();
    cell.hour = time.hour();
    cell.min = time.minute();
    // Milliseconds go in as a fraction of a second: 12:00:01.250 gives sec 1.25.
    cell.sec = time.second() + time.msec() / 1000.0;
  }
  return cell;
}

bool ValidDateValue(const ExportColumn& column, const QVariant& value) {
  switch (column.kind) {
    // Only a date-like column whose value converts to a valid date or time becomes a date cell;
    // anything else, every Text column included, falls through to a string.
    case Kind::Date: return value.toDate().isValid();
    case Kind::Time: return value.toTime().isValid();
    case Kind::DateTime: return value.toDateTime().isValid();
    default: return false;
  }
}

const char* NumberFormatOf(Kind kind) {
  switch (kind) {
    case Kind::Date: return "yyyy-mm-dd";
    case Kind::Time: return "hh:mm:ss";
    default: return "yyyy-mm-dd hh:mm:ss";
  }
}

// Width in characters that shows a text of `widest` characters, within sensible bounds.
double ColumnWidth(qsizetype widest) { return std::clamp(double(widest) + 2.0, 8.0, 60.0); }

// The text as a cell can hold it: within kMaxXlsxText characters, a cut one ending in a note.
QByteArray XlsxText(const QString& text) {
  // A 40000-character text keeps its first 32743 characters and gets the 24-character note " [cut:
  // 40000 characters]", 32767 in all.
  if (text.size() <= kMaxXlsxText) return text.toUtf8();
  const QString note = QStringLiteral(" [cut: %1 characters]").arg(text.size());
  QString kept = text.left(kMaxXlsxText - note.size());
  // A cut between the halves of a surrogate pair would leave half a character behind, so a
  // trailing high half is dropped.
  if (!kept.isEmpty() && kept.back().isHighSurrogate()) kept.chop(1);
  return (kept + note).toUtf8();
}

// One worksheet being filled: its header written, the widest text of each column so far.
struct Sheet {
  // The worksheet belongs to the workbook; widest holds one entry per column, seeded from the
  // header titles by AddSheet.
  lxw_worksheet* sheet = nullptr;
  QVector<qsizetype> widest;
};

// The name of the `index`th sheet (from 0) of an export named `name`: the name itself, then
// "name (2)", "name (3)"..., each within the 31 characters a sheet name may have.
QByteArray SheetName(const QString& name, int index) {
  // Index 0 gives the name cut to 31 characters; index 1 gives its first 27 characters plus "
  // (2)", so the suffix always survives the cut.
  const QString suffix = index == 0 ? QString() : QStringLiteral(" (%1)").arg(index + 1);
  return (name.left(31 - suffix.size()) + suffix).toUtf8();
}

bool AddSheet(lxw_workbook* workbook, const QString& name, int index, const QVector<ExportColumn>& columns,
              lxw_format* header, Sheet& sheet, QString& error) {
  const QByteArray sheetName = SheetName(name, index);
  // An empty export name lets the library choose its default sheet name.
  sheet.sheet = workbook_add_worksheet(workbook, name.isEmpty() ? nullptr : sheetName.constData());
  if (!sheet.sheet) sheet.sheet = workbook_add_worksheet(workbook, nullptr);  // a name the format refuses
  if (!sheet.sheet) {
    error = QStringLiteral("Cannot add a worksheet to the workbook.");
    return false;
  }
  // Widths restart for each sheet, so every sheet is fitted to its own rows.
  sheet.widest.clear();
  for (int c = 0; c < columns.size(); ++c) {
    worksheet_write_string(sheet.sheet, 0, lxw_col_t(c), XlsxText(columns[c].title).constData(), header);
    sheet.widest << columns[c].title.size();
  }
  // Freezing one row keeps the header in view while the rows scroll.
  worksheet_freeze_panes(sheet.sheet, 1, 0);
  return true;
}

void FitColumns(const Sheet& sheet) {
  for (int c = 0; c < sheet.widest.size(); ++c)
    worksheet_set_column(sheet.sheet, lxw_col_t(c), lxw_col_t(c), ColumnWidth(sheet.widest[c]), nullptr);
}

bool WriteWorkbook(ExportRows& rows, const QString& sheetName, const QByteArray& path, QString& error) {
  // Rows go to the file as they are written, so memory stays flat however long the table.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
  if (!workbook) {
    error = QStringLiteral("Cannot create the workbook.");
    return false;
  }
  lxw_format* header = workbook_add_format(workbook);
  format_set_bold(header);
  const QVector<ExportColumn> columns = rows.columns();
  // Indexed like columns, with null for the non-date kinds, so each cell finds its format by
  // column number.
  QVector<lxw_format*> dateFormats;
  for (const ExportColumn& column : columns) {
    lxw_format* format = nullptr;
    if (column.kind == Kind::Date || column.kind == Kind::Time || column.kind == Kind::DateTime) {
      format = workbook_add_format(workbook);
      format_set_num_format(format, NumberFormatOf(column.kind));
    }
    dateFormats << format;
  }
  Sheet sheet;
  int sheets = 0;
  // The first sheet takes index 0 and the bare name; sheets counts the sheets made so far.
  bool written = AddSheet(workbook, sheetName, sheets++, columns, header, sheet, error);
  QVector<QVariant> row;
  // A sheet holds kXlsxSheetRows rows under its header; the rows beyond go on into further sheets.
  for (lxw_row_t sheetRow = 1; written && rows.next(row); ++sheetRow) {
    // Row 0 is the header, so data rows run from 1 to kXlsxSheetRows. The 1048576th data row fits
    // the full sheet's widths and opens "name (2)" at row 1.
    if (sheetRow > kXlsxSheetRows) {
      FitColumns(sheet);
      written = AddSheet(workbook, sheetName, sheets++, columns, header, sheet, error);
      sheetRow = 1;
    }
    // Cells past the end of a short row stay empty; a failed cell ends both loops through written.
    for (int c = 0; written && c < columns.size() && c < row.size(); ++c) {
      const ExportColumn& column = columns[c];
      const QVariant& value = row[c];
      if (value.isNull()) continue;
      const QString shown = DisplayText(column, value, false);
      // Each cell adds at most 60 characters to the running width, the same bound that ColumnWidth
      // applies.
      sheet.widest[c] = std::max(sheet.widest[c], std::min<qsizetype>(shown.size(), 60));
      bool ok = false;
      const double number = value.toDouble(&ok);
      lxw_error result = LXW_NO_ERROR;
      // NaN and the infinities are never written as number cells; they fall through to their text.
      if (column.kind == Kind::Number && ok && std::isfinite(number)) {
        result = worksheet_write_number(sheet.sheet, sheetRow, lxw_col_t(c), number, nullptr);
      } else if (ValidDateValue(column, value)) {
        lxw_datetime cell = XlsxDateTime(column, value);
        result = worksheet_write_datetime(sheet.sheet, sheetRow, lxw_col_t(c), &cell, dateFormats[c]);
      } else {
        result = worksheet_write_string(sheet.sheet, sheetRow, lxw_col_t(c), XlsxText(shown).constData(), nullptr);
      }
      if (result != LXW_NO_ERROR) {
        error = QStringLiteral("Cannot write the workbook: %1").arg(QString::fromUtf8(lxw_strerror(result)));
        written = false;
      }
    }
  }
  if (written) {
    FitColumns(sheet);
    error = rows.error();
  }
  // The workbook is closed even after a failure, which frees it; an earlier cell or row error is
  // reported ahead of any error from closing.
  const lxw_error result = workbook_close(workbook);
  if (!written || !error.isEmpty()) return false;
  if (result == LXW_NO_ERROR) return true;
  error = QStringLiteral("Cannot write the workbook: %1").arg(QString::fromUtf8(lxw_strerror(result)));
  return false;
}

}  // namespace

QString ShownTime(const QTime& time) {
  // 08:05:03.040 keeps its milliseconds; 08:05:03.000 is shown as 08:05:03.
  return time.toString(time.msec() != 0 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

bool TableRows::next(QVector<QVariant>& row) {
  // TableRows holds a reference, so the table must outlive it; each row is copied out and the
  // cursor advances past it.
  if (at_ >= table_.rows.size()) return false;
  row = table_.rows[at_++];
  return true;
}

bool WriteTabText(ExportRows& rows, QIODevice& out, QString& error) {
  // Tab text uses a space between date and time and passes no text escaper, so text columns get no
  // formula guard.
  return WriteLines(rows, out, QLatin1Char('\t'), false, &TabField, nullptr, error);
}

bool WriteTabText(const ExportTable& table, QIODevice& out, QString& error) {
  TableRows rows(table);
  return WriteTabText(rows, out, error);
}

bool WriteCsv(ExportRows& rows, QIODevice& out, QString& error) {
  return WriteLines(rows, out, QLatin1Char(','), true, &CsvField, &CsvText, error);
}

bool WriteCsv(const ExportTable& table, QIODevice& out, QString& error) {
  TableRows rows(table);
  return WriteCsv(rows, out, error);
}

bool WriteXlsx(const ExportTable& table, const QString& sheetName, const QString& path, QString& error) {
  TableRows rows(table);
  return WriteXlsx(rows, sheetName, path, error);
}

bool WriteXlsx(ExportRows& rows, const QString& sheetName, const QString& path, QString& error) {
  const QFileInfo target(path);
  QString temporaryPath;
  {
    // Only reserves a fresh name beside the target; the workbook writer creates the file itself,
    // with the permissions every new file gets.
    QTemporaryFile reserve(target.absoluteDir().filePath(target.fileName() + QStringLiteral(".XXXXXX")));
    // The name is reserved in the target's own directory, so the final rename stays within one
    // directory. The reserved file is removed when reserve leaves scope, leaving only the name.
    if (!reserve.open()) {
      error = QStringLiteral("Cannot write into %1: %2").arg(target.absolutePath(), reserve.errorString());
      return false;
    }
    temporaryPath = reserve.fileName();
  }
  const QByteArray temporary = QFile::encodeName(temporaryPath);
  if (!WriteWorkbook(rows, sheetName, temporary, error)) {
    // After any failure the partial temporary file is deleted and whatever is at path stays as it
    // was.
    QFile::remove(temporaryPath);
    return false;
  }
  // The rename is reached only after the workbook closed without an error.
  if (std::rename(temporary.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
    QFile::remove(temporaryPath);
    error = QStringLiteral("Cannot replace %1.").arg(path);
    return false;
  }
  return true;
}

}  // namespace veldar
