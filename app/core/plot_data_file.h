// The plot data file (.plt): a text table of the points of a plot's channels, written by the
// large chart windows and the battery window and read back into them.
//
// Written form: a header with "<title>(X)" and "<title>(Y)" per channel, then one line per point
// index with an x, y pair per channel (two empty cells once a channel has no more points); cells
// separated by one tab, lines ending in CR LF, numbers in the shortest general form with up to 15
// significant digits and the system's decimal separator.
//
// Read forms, chosen by the header (cells split on tabs when the header holds one, else commas):
// - "(X)..." : each line holds one x followed by one y per channel;
// - "Compact Interval" : the next line holds the first x and the x interval, each later line one y
//   per channel; point i of the file is at first x + i * interval;
// - anything else: x, y pairs per channel, as written.
// In the pair and compact forms a number may use "." or "," as its decimal separator; in the "(X)"
// form only the system's. A pair with an empty x is skipped; a y of "Null" or "Empty" (any case)
// gives a null or empty point. Points are appended to what the channels already hold.
#pragma once

#include <QChar>
#include <QString>

#include <span>
#include <vector>

class QIODevice;

namespace veldar {

// One point. A point without a value (null: the line breaks there; empty: a placeholder) has a
// NaN y whose payload tells the two apart, so it costs no more room than any other point and a plot
// draws it as a gap.
struct PlotPoint {
  double x = 0;
  double y = 0;
};

enum class PlotPointKind { Value, Null, Empty };

double NullPlotValue();
double EmptyPlotValue();
PlotPointKind KindOfPlotValue(double y);

struct PlotChannel {
  QString title;
  std::vector<PlotPoint> points;  // in the order they were added
};

// The decimal separator of the system's locale.
QChar SystemDecimalSeparator();

// Each returns false with "Error Saving Data - <reason>" or "Error Loading Data - <reason>" in
// `error`. Reading stops at the first bad cell; the points read before it stay in `channels`.
bool WritePlotData(QIODevice& device, std::span<const PlotChannel> channels, QChar decimalSeparator, QString& error);
bool ReadPlotData(QIODevice& device, std::span<PlotChannel> channels, QChar decimalSeparator, QString& error);

// The same on a named file with the system's decimal separator. Saving replaces the file only once
// everything has been written, so a failed save leaves the previous file intact.
bool SavePlotFile(const QString& path, std::span<const PlotChannel> channels, QString& error);
bool LoadPlotFile(const QString& path, std::span<PlotChannel> channels, QString& error);

}  // namespace veldar
