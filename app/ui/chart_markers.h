// The markers and limit lines of a large chart. Marker 1 is a pair of horizontal lines with their Y
// difference, marker 2 a pair of vertical lines with their X difference, marker 3 a vertical line
// with the X and Y of the first channel's point there. Limit 1 (red, dashed) and limit 2 (blue) are
// each a pair of horizontal lines. All are hidden at start and can be dragged with the mouse.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <vector>

class QCPItemStraightLine;
class QCPItemText;
class QCPItemTracer;
class QCustomPlot;

namespace veldar::ui {

class ChartMarkers : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMarkerCount = 3;

  explicit ChartMarkers(QCustomPlot* plot);

  // Marker 1, 2 or 3. A marker shown is placed inside the visible part of the plot.
  void setMarkerVisible(int marker, bool visible);
  bool markerVisible(int marker) const;
  QString markerText(int marker) const;
  void setLimitsVisible(bool visible);
  bool limitsVisible() const;
  // Both lines of limit 1 at `limit1`, both lines of limit 2 at `limit2`.
  void placeLimits(double limit1, double limit2);
  double limitValue(int limit) const;  // 1 or 2: the value of its first line

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Line {
    QCPItemStraightLine* item;
    bool horizontal;
    int marker;  // 1 to 3, or 0 for a limit line
  };

  Line& addLine(bool horizontal, int marker, const QPen& pen);
  void placeLine(const Line& line, double value);
  double lineValue(const Line& line) const;
  void updateTexts();
  Line* lineAt(const QPointF& pos);

  QCustomPlot* plot_;
  std::vector<Line> lines_;
  std::array<QCPItemText*, kMarkerCount> texts_{};
  QCPItemTracer* tracer_ = nullptr;
  Line* dragged_ = nullptr;
};

}  // namespace veldar::ui
