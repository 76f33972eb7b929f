// Records tables written out for other programs: tab-separated text with CR LF line ends, CSV
// (RFC 4180) and XLSX workbooks. Each writer takes the same typed table, so numbers stay numbers
// and date-times stay date-times wherever the format can say so.
#pragma once

#include <QIODevice>
#include <QString>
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

// Header line, then one line per row, fields separated by tabs, every line ending in CR LF.
bool WriteTabText(const ExportTable& table, QIODevice& out, QString& error);
// RFC 4180: a header record, CR LF line ends, fields quoted when they hold a comma, a quote or a
// line break; dates as ISO 8601.
bool WriteCsv(const ExportTable& table, QIODevice& out, QString& error);
// One worksheet named `sheetName`: a bold header row, frozen under the header, numbers as number
// cells, dates and times as date cells, column widths fitted to the contents. Written to a new
// file renamed over `path`, so a failure leaves any earlier file whole.
bool WriteXlsx(const ExportTable& table, const QString& sheetName, const QString& path, QString& error);

}  // namespace veldar
