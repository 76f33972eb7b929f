#include "app/core/plot_data_file.h"

#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace veldar {

namespace {

// Quiet NaNs with distinct payloads; copying a double keeps its payload.
constexpr std::uint64_t kQuietNan = 0x7ff8000000000000ULL;
constexpr std::uint64_t kNullPayload = 1;
constexpr std::uint64_t kEmptyPayload = 2;

const QString kSavingError = QStringLiteral("Error Saving Data - ");
const QString kLoadingError = QStringLiteral("Error Loading Data - ");

constexpr qsizetype kWriteChunk = 1 << 16;

QString formatNumber(double value, QChar decimalSeparator) {
  QString text = QString::number(value, 'g', 15);
  if (decimalSeparator != QLatin1Char('.')) text.replace(QLatin1Char('.'), decimalSeparator);
  return text;
}

QString formatY(double y, QChar decimalSeparator) {
  switch (KindOfPlotValue(y)) {
    case PlotPointKind::Null:
      return QStringLiteral("Null");
    case PlotPointKind::Empty:
      return QStringLiteral("Empty");
    case PlotPointKind::Value:
      break;
  }
  return formatNumber(y, decimalSeparator);
}

QByteArray headerLine(std::span<const PlotChannel> channels) {
  QStringList cells;
  for (const PlotChannel& channel : channels) {
    cells << channel.title + QStringLiteral("(X)") << channel.title + QStringLiteral("(Y)");
  }
  return (cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n")).toUtf8();
}

QByteArray pointLine(std::span<const PlotChannel> channels, std::size_t index, QChar decimalSeparator) {
  QString line;
  for (std::size_t c = 0; c < channels.size(); ++c) {
    if (c != 0) line += QLatin1Char('\t');
    const std::vector<PlotPoint>& points = channels[c].points;
    if (index < points.size()) {
      line += formatNumber(points[index].x, decimalSeparator) + QLatin1Char('\t') + formatY(points[index].y, decimalSeparator);
    } else {
      line += QLatin1Char('\t');
    }
  }
  line += QStringLiteral("\r\n");
  return line.toUtf8();
}

enum class FileForm { Pairs, SharedX, CompactInterval };

// Reads the numbers of one file: strict (only the system's separator) or lenient ("." or ",").
class NumberReader {
 public:
  NumberReader(QChar decimalSeparator, bool lenient) : separator_(decimalSeparator), lenient_(lenient) {
    c_.setNumberOptions(QLocale::RejectGroupSeparator);
  }

  bool read(const QString& cell, double& value) const {
    QString text = cell.trimmed();
    if (lenient_) {
      text.replace(QLatin1Char(','), separator_);
      text.replace(QLatin1Char('.'), separator_);
    }
    // Only the system's separator counts as the decimal point; any other punctuation is invalid.
    if (separator_ != QLatin1Char('.') && text.contains(QLatin1Char('.'))) return false;
    text.replace(separator_, QLatin1Char('.'));
    bool ok = false;
    value = c_.toDouble(text, &ok);
    return ok && std::isfinite(value);
  }

 private:
  QChar separator_;
  bool lenient_;
  QLocale c_ = QLocale::c();
};

class PlotFileParser {
 public:
  PlotFileParser(std::span<PlotChannel> channels, QChar decimalSeparator, const QString& header)
      : channels_(channels),
        delimiter_(header.contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char(',')),
        form_(formOf(header)),
        numbers_(decimalSeparator, form_ != FileForm::SharedX) {}

  // One line after the header; false with the reason when a cell is not a number.
  bool readLine(const QString& line, int lineNumber, QString& reason) {
    lineNumber_ = lineNumber;
    const QStringList cells = line.split(delimiter_);
    switch (form_) {
      case FileForm::Pairs:
        for (std::size_t c = 0; c < channels_.size(); ++c) {
          if (!addPoint(c, cell(cells, 2 * c), cell(cells, 2 * c + 1), reason)) return false;
        }
        return true;
      case FileForm::SharedX:
        for (std::size_t c = 0; c < channels_.size(); ++c) {
          if (!addPoint(c, cell(cells, 0), cell(cells, c + 1), reason)) return false;
        }
        return true;
      case FileForm::CompactInterval:
        return readCompactLine(cells, reason);
    }
    return true;
  }

 private:
  static FileForm formOf(const QString& header) {
    if (header.compare(QStringLiteral("Compact Interval"), Qt::CaseInsensitive) == 0) return FileForm::CompactInterval;
    if (header.toUpper().startsWith(QStringLiteral("(X)"))) return FileForm::SharedX;
    return FileForm::Pairs;
  }

  static QString cell(const QStringList& cells, std::size_t index) {
    return index < std::size_t(cells.size()) ? cells[qsizetype(index)] : QString();
  }

  bool number(const QString& text, double& value, QString& reason) const {
    if (numbers_.read(text, value)) return true;
    reason = QStringLiteral("'%1' is not a valid floating point value (line %2)").arg(text.trimmed()).arg(lineNumber_);
    return false;
  }

  bool yValue(const QString& text, double& y, QString& reason) const {
    const QString word = text.trimmed().toUpper();
    if (word == QStringLiteral("NULL")) {
      y = NullPlotValue();
    } else if (word == QStringLiteral("EMPTY")) {
      y = EmptyPlotValue();
    } else {
      return number(text, y, reason);
    }
    return true;
  }

  bool addPoint(std::size_t channel, const QString& xText, const QString& yText, QString& reason) {
    if (xText.trimmed().isEmpty()) return true;
    PlotPoint point;
    if (!number(xText, point.x, reason) || !yValue(yText, point.y, reason)) return false;
    channels_[channel].points.push_back(point);
    return true;
  }

  // The first line after the header holds the first x and the interval; then one y per channel.
  bool readCompactLine(const QStringList& cells, QString& reason) {
    if (!haveInterval_) {
      haveInterval_ = number(cell(cells, 0), firstX_, reason) && number(cell(cells, 1), interval_, reason);
      return haveInterval_;
    }
    const double x = firstX_ + double(pointIndex_++) * interval_;
    for (std::size_t c = 0; c < channels_.size(); ++c) {
      const QString yText = cell(cells, c);
      if (yText.trimmed().isEmpty()) continue;
      PlotPoint point{x, 0};
      if (!yValue(yText, point.y, reason)) return false;
      channels_[c].points.push_back(point);
    }
    return true;
  }

  std::span<PlotChannel> channels_;
  QChar delimiter_;
  FileForm form_;
  NumberReader numbers_;
  int lineNumber_ = 0;
  bool haveInterval_ = false;
  double firstX_ = 0;
  double interval_ = 0;
  std::int64_t pointIndex_ = 0;
};

}  // namespace

double NullPlotValue() { return std::bit_cast<double>(kQuietNan | kNullPayload); }
double EmptyPlotValue() { return std::bit_cast<double>(kQuietNan | kEmptyPayload); }

PlotPointKind KindOfPlotValue(double y) {
  if (!std::isnan(y)) return PlotPointKind::Value;
  return (std::bit_cast<std::uint64_t>(y) & ~kQuietNan) == kEmptyPayload ? PlotPointKind::Empty : PlotPointKind::Null;
}

QChar SystemDecimalSeparator() {
  const QString point = QLocale::system().decimalPoint();
  return point.isEmpty() ? QLatin1Char('.') : point.front();
}

bool WritePlotData(QIODevice& device, std::span<const PlotChannel> channels, QChar decimalSeparator, QString& error) {
  std::size_t rows = 0;
  for (const PlotChannel& channel : channels) rows = std::max(rows, channel.points.size());
  QByteArray pending = headerLine(channels);
  bool written = true;
  auto flush = [&] {
    written = device.write(pending) == pending.size();
    pending.clear();
  };
  for (std::size_t i = 0; i < rows && written; ++i) {
    pending += pointLine(channels, i, decimalSeparator);
    if (pending.size() >= kWriteChunk) flush();
  }
  if (written && !pending.isEmpty()) flush();
  if (!written) error = kSavingError + device.errorString();
  return written;
}

bool ReadPlotData(QIODevice& device, std::span<PlotChannel> channels, QChar decimalSeparator, QString& error) {
  if (!device.isReadable()) {
    error = kLoadingError + device.errorString();
    return false;
  }
  QStringList lines = QString::fromUtf8(device.readAll()).split(QLatin1Char('\n'));
  for (QString& line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  }
  PlotFileParser parser(channels, decimalSeparator, lines.front());
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QString reason;
    if (!parser.readLine(lines[i], int(i + 1), reason)) {
      error = kLoadingError + reason;
      return false;
    }
  }
  return true;
}

bool SavePlotFile(const QString& path, std::span<const PlotChannel> channels, QString& error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = kSavingError + file.errorString();
    return false;
  }
  if (!WritePlotData(file, channels, SystemDecimalSeparator(), error)) return false;
  if (!file.commit()) {
    error = kSavingError + file.errorString();
    return false;
  }
  return true;
}

bool LoadPlotFile(const QString& path, std::span<PlotChannel> channels, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = kLoadingError + file.errorString();
    return false;
  }
  return ReadPlotData(file, channels, SystemDecimalSeparator(), error);
}

}  // namespace veldar
