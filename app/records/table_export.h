// Records tables written out for other programs: tab-separated text with CR LF line ends, CSV
// (RFC 4180) and XLSX workbooks. Each writer takes the same typed table, so numbers stay numbers
// and date-times stay date-times wherever the format can say so.
#pragma once

#include <QIODevice>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVector>

namespace veldar {

struct ExportColumn {
  enum class Kind { Text, Number, DateTime, Date, Time };
  QString title;
  Kind kind = Kind::Text;
  int decimals = -1;  // digits after the point in text formats; -1 writes the number as stored
};

struct ExportTable {
  QVector<ExportColumn> columns;
  QVector<QVector<QVariant>> rows;  // one value per column; a null QVariant is an empty cell
};

// A time of day as the text formats and the viewers show it: "HH:mm:ss", with ".zzz" when it has
// milliseconds.
QString ShownTime(const QTime& time);

// Rows handed to a writer one at a time, so that an export of any length holds one row at a time.
class ExportRows {
 public:
  virtual ~ExportRows() = default;
  virtual QVector<ExportColumn> columns() const = 0;
  // The next row into `row`; false at the end, or when the rows cannot be had (a read error, or the
  // user cancelled): then `error()` says why and the writer fails with it.
  virtual bool next(QVector<QVariant>& row) = 0;
  virtual QString error() const { return {}; }
};

// The rows of a table held in memory.
class TableRows : public ExportRows {
 public:
  explicit TableRows(const ExportTable& table) : table_(table) {}
  QVector<ExportColumn> columns() const override { return table_.columns; }
  bool next(QVector<QVariant>& row) override;

 private:
  const ExportTable& table_;
  qsizetype at_ = 0;
};

// The longest text a spreadsheet cell holds; a longer one is cut and says so at its end.
inline constexpr int kMaxXlsxText = 32767;

// Header line, then one line per row, fields separated by tabs, every line ending in CR LF.
bool WriteTabText(ExportRows& rows, QIODevice& out, QString& error);
bool WriteTabText(const ExportTable& table, QIODevice& out, QString& error);
// RFC 4180: a header record, CR LF line ends, fields quoted when they hold a comma, a quote or a
// line break; dates as ISO 8601. A text that a spreadsheet would take for a formula (it begins with
// '=', '+', '-', '@', a tab or a carriage return) is written with a leading apostrophe and quoted.
bool WriteCsv(ExportRows& rows, QIODevice& out, QString& error);
bool WriteCsv(const ExportTable& table, QIODevice& out, QString& error);
// The data rows one worksheet holds under its header row.
inline constexpr unsigned kXlsxSheetRows = 1048575;

// Worksheets named `sheetName` ("sheetName (2)" and on for the rows beyond kXlsxSheetRows): a bold
// header row, frozen under the header, numbers as number cells, dates and times as date cells,
// column widths fitted to the contents. Written row by row to a new file (with the permissions any
// new file gets) renamed over `path`, so a failure (a cell or the file that cannot be written)
// leaves any earlier file whole.
bool WriteXlsx(ExportRows& rows, const QString& sheetName, const QString& path, QString& error);
bool WriteXlsx(const ExportTable& table, const QString& sheetName, const QString& path, QString& error);

}  // namespace veldar
