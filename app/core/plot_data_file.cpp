#include "app/core/plot_data_file.h"

#include "app/core/bounded_file.h"

#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <QSaveFile>
#include <QStringList>
#include <QStringTokenizer>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace veldar {

namespace {

// Quiet NaNs with distinct payloads; copying a double keeps its payload.
constexpr std::uint64_t kQuietNan = 0x7ff8000000000000ULL;
constexpr std::uint64_t kNullPayload = 1;
constexpr std::uint64_t kEmptyPayload = 2;

const QString kSavingError = QStringLiteral("Error Saving Data - ");
const QString kLoadingError = QStringLiteral("Error Loading Data - ");

constexpr qsizetype kWriteChunk = 1 << 16;
constexpr qint64 kReadChunk = 1 << 20;

// Numbers are written to 15 significant digits, their decimal point as the given separator.
class NumberWriter {
 public:
  explicit NumberWriter(QChar decimalSeparator) : separator_(QString(decimalSeparator).toUtf8()) {}

  void append(QByteArray& out, double value) const {
    QByteArray text = QByteArray::number(value, 'g', 15);
    if (separator_ != ".") text.replace('.', separator_);
    out += text;
  }

  void appendY(QByteArray& out, double y) const {
    switch (KindOfPlotValue(y)) {
      case PlotPointKind::Null:
        out += "Null";
        return;
      case PlotPointKind::Empty:
        out += "Empty";
        return;
      case PlotPointKind::Value:
        break;
    }
    append(out, y);
  }

 private:
  QByteArray separator_;
};

QByteArray headerLine(std::span<const PlotChannel> channels) {
  QStringList cells;
  for (const PlotChannel& channel : channels) {
    cells << channel.title + QStringLiteral("(X)") << channel.title + QStringLiteral("(Y)");
  }
  return (cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n")).toUtf8();
}

void appendPointLine(QByteArray& out, std::span<const PlotChannel> channels, std::size_t index, const NumberWriter& numbers) {
  for (std::size_t c = 0; c < channels.size(); ++c) {
    if (c != 0) out += '\t';
    const std::vector<PlotPoint>& points = channels[c].points;
    if (index < points.size()) {
      numbers.append(out, points[index].x);
      out += '\t';
      numbers.appendY(out, points[index].y);
    } else {
      out += '\t';
    }
  }
  out += "\r\n";
}

enum class FileForm { Pairs, SharedX, CompactInterval };

// Reads the numbers of one file: strict (only the system's separator) or lenient ("." or ",").
class NumberReader {
 public:
  NumberReader(QChar decimalSeparator, bool lenient) : separator_(decimalSeparator), lenient_(lenient) {
    c_.setNumberOptions(QLocale::RejectGroupSeparator);
  }

  bool read(QStringView cell, double& value) const {
    const QStringView text = cell.trimmed();
    // The C locale's text of the number, in a buffer on the stack for any ordinary cell.
    QVarLengthArray<QChar, 64> c;
    c.reserve(text.size());
    for (QChar ch : text) {
      const bool point = ch == separator_ || (lenient_ && (ch == QLatin1Char(',') || ch == QLatin1Char('.')));
      // Only the system's separator counts as the decimal point; any other punctuation is invalid.
      if (!point && ch == QLatin1Char('.')) return false;
      c.append(point ? QLatin1Char('.') : ch);
    }
    const QStringView number(c.constData(), c.size());
    // Most cells are plain decimal numbers, read directly; the rest (a '+', letters, out of range)
    // as the C locale reads them.
    if (readPlain(number, value)) return std::isfinite(value);
    bool ok = false;
    value = c_.toDouble(number, &ok);
    return ok && std::isfinite(value);
  }

 private:
  // A number of ASCII digits, point, sign and exponent read whole, which the C locale reads the same.
  static bool readPlain(QStringView text, double& value) {
    std::array<char, 64> ascii;
    if (text.size() > qsizetype(ascii.size())) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text[i].unicode() >= 0x80) return false;
      ascii[std::size_t(i)] = char(text[i].unicode());
    }
    const char* end = ascii.data() + text.size();
    const auto [stop, error] = std::from_chars(ascii.data(), end, value);
    return error == std::errc() && stop == end;
  }

  QChar separator_;
  bool lenient_;
  QLocale c_ = QLocale::c();
};

class PlotFileParser {
 public:
  PlotFileParser(std::span<PlotChannel> channels, QChar decimalSeparator, QStringView header)
      : channels_(channels),
        delimiter_(header.contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char(',')),
        form_(formOf(header)),
        numbers_(decimalSeparator, form_ != FileForm::SharedX) {}

  // One line after the header; false with the reason when a cell is not a number.
  bool readLine(QStringView line, int lineNumber, QString& reason) {
    lineNumber_ = lineNumber;
    cells_.clear();
    for (QStringView cell : line.tokenize(delimiter_)) cells_.push_back(cell);
    switch (form_) {
      case FileForm::Pairs:
        for (std::size_t c = 0; c < channels_.size(); ++c) {
          if (!addPoint(c, cell(2 * c), cell(2 * c + 1), reason)) return false;
        }
        return true;
      case FileForm::SharedX:
        for (std::size_t c = 0; c < channels_.size(); ++c) {
          if (!addPoint(c, cell(0), cell(c + 1), reason)) return false;
        }
        return true;
      case FileForm::CompactInterval:
        return readCompactLine(reason);
    }
    return true;
  }

 private:
  static FileForm formOf(QStringView header) {
    if (header.compare(u"Compact Interval", Qt::CaseInsensitive) == 0) return FileForm::CompactInterval;
    if (header.startsWith(u"(X)", Qt::CaseInsensitive)) return FileForm::SharedX;
    return FileForm::Pairs;
  }

  QStringView cell(std::size_t index) const { return index < cells_.size() ? cells_[index] : QStringView(); }

  bool number(QStringView text, double& value, QString& reason) const {
    if (numbers_.read(text, value)) return true;
    reason = QStringLiteral("'%1' is not a valid floating point value (line %2)").arg(text.trimmed()).arg(lineNumber_);
    return false;
  }

  bool yValue(QStringView text, double& y, QString& reason) const {
    const QStringView word = text.trimmed();
    if (word.compare(u"NULL", Qt::CaseInsensitive) == 0) {
      y = NullPlotValue();
    } else if (word.compare(u"EMPTY", Qt::CaseInsensitive) == 0) {
      y = EmptyPlotValue();
    } else {
      return number(text, y, reason);
    }
    return true;
  }

  bool addPoint(std::size_t channel, QStringView xText, QStringView yText, QString& reason) {
    if (xText.trimmed().isEmpty()) return true;
    PlotPoint point;
    if (!number(xText, point.x, reason) || !yValue(yText, point.y, reason)) return false;
    channels_[channel].points.push_back(point);
    return true;
  }

  // The first line after the header holds the first x and the interval; then one y per channel.
  bool readCompactLine(QString& reason) {
    if (!haveInterval_) {
      haveInterval_ = number(cell(0), firstX_, reason) && number(cell(1), interval_, reason);
      return haveInterval_;
    }
    const double x = firstX_ + double(pointIndex_++) * interval_;
    for (std::size_t c = 0; c < channels_.size(); ++c) {
      const QStringView yText = cell(c);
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
  std::vector<QStringView> cells_;  // the current line's cells, kept to reuse their storage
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
    pending.resize(0);  // keeps its storage for the next chunk
  };
  const NumberWriter numbers(decimalSeparator);
  for (std::size_t i = 0; i < rows && written; ++i) {
    appendPointLine(pending, channels, i, numbers);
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
  // The file is decoded a block of whole lines at a time (a '\n' never falls inside a character),
  // so that a large file never stands in memory as text beside the points read from it.
  std::optional<PlotFileParser> parser;
  int lineNumber = 0;
  QByteArray pending;
  for (bool atEnd = false; !atEnd;) {
    // A read allocates the size asked for: no more than a file or buffer holds, nothing at its end.
    const qint64 available = device.bytesAvailable();
    const bool sized = !device.isSequential();
    const QByteArray block = sized && available <= 0 ? QByteArray()
                                                     : device.read(sized ? std::min(available, kReadChunk) : kReadChunk);
    atEnd = block.isEmpty();
    pending += block;
    // Only the new block is searched: a file of one endless line is read in linear time.
    const qsizetype lineEnd = block.lastIndexOf('\n');
    const qsizetype cut = atEnd ? pending.size() : lineEnd < 0 ? -1 : pending.size() - block.size() + lineEnd;
    if (cut < 0) continue;
    const QString text = QString::fromUtf8(pending.constData(), cut);
    pending.remove(0, atEnd ? cut : cut + 1);
    for (QStringView line : QStringView(text).tokenize(QLatin1Char('\n'))) {
      if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
      if (++lineNumber == 1) {
        parser.emplace(channels, decimalSeparator, line);
        continue;
      }
      QString reason;
      if (!parser->readLine(line, lineNumber, reason)) {
        error = kLoadingError + reason;
        return false;
      }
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
  // A device or a FIFO is refused before it is opened: it may never end, or its open wait for a writer.
  if (IsOtherThanAFile(path, error)) {
    error = kLoadingError + error;
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = kLoadingError + file.errorString();
    return false;
  }
  if (!ReadPlotData(file, channels, SystemDecimalSeparator(), error)) return false;
  // A read that failed part-way ends the text early: it is not a whole file.
  if (file.error() != QFileDevice::NoError) {
    error = kLoadingError + file.errorString();
    return false;
  }
  return true;
}

}  // namespace veldar
